/* ClassFunctionMapper.h — the type of a command handler registration: a
 * member function of a manager and, optionally, the object to run it on.
 *
 *   using Mapper = PelixUtils::ClassFunctionMapper<ProcessMessageOutput,
 *                                                  const std::string&,
 *                                                  ProcessMessageManager>;
 *   Mapper::ClassData entry = {
 *       static_cast<Mapper::Method>(&MyManager::onInit), nullptr};
 */
#ifndef VERDLES_FRAMEWORK_CLASSFUNCTIONMAPPER_H
#define VERDLES_FRAMEWORK_CLASSFUNCTIONMAPPER_H

namespace PelixUtils {

/* A type holder only. */
template <typename Result, typename Argument, typename Class>
class ClassFunctionMapper {
public:
    /* A handler method of Class. */
    using Method = Result (Class::*)(Argument);

    /* One registration: the method and the object it runs on. */
    struct ClassData {
        /* A method of Class (a derived class's method converted to this
           type is fine, as long as the object it runs on is of that class). */
        Method method;
        /* The object to run it on; null means the manager that dispatches
           the message. */
        Class* object;
    };
};

}  // namespace PelixUtils

#endif  // VERDLES_FRAMEWORK_CLASSFUNCTIONMAPPER_H
