// A host linked with the installed libVerdlesPanel.so: every exported
// variable it names is a copy in the executable (a copy relocation), and
// each must show what the library wrote, before and after SetLogger and
// initialize, to the host, to a library of the host and to dlsym alike;
// what the host writes, the library sees.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/XMLParser.h>

#include "GlobalsReader.h"

namespace {

int failures = 0;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "globals host: %s\n", what);
        ++failures;
    }
}

std::set<std::string> modulesLogged;

void hostLog(int /*level*/, const char* module, const char* /*component*/, const char* /*context1*/,
             const char* /*context2*/, const char* /*format*/, ...)
{
    modulesLogged.insert(module != nullptr ? module : "");
}

void otherLog(int /*level*/, const char* /*module*/, const char* /*component*/, const char* /*context1*/,
              const char* /*context2*/, const char* /*format*/, ...)
{}

class CountingLogger : public PelixUtils::UtilsLogger {
public:
    int lines = 0;
    void logMessage(int /*level*/, const char* /*context*/, const char* /*component*/, const char* /*format*/,
                    ...) override
    {
        ++lines;
    }
};

const char* hostSend(MessageStruct* /*record*/, ReleaseOutputFn* /*releaseOut*/)
{
    return nullptr;
}

/* `name` as dlsym finds it: in the library itself (`library`), or as the
   process resolves the name. */
template <typename T>
T foundValue(const char* name, bool inLibrary)
{
    void* library = inLibrary ? dlopen("libVerdlesPanel.so.1", RTLD_NOW | RTLD_NOLOAD) : RTLD_DEFAULT;
    T* variable = !inLibrary || library != nullptr ? static_cast<T*>(dlsym(library, name)) : nullptr;
    T value = variable != nullptr ? *variable : T();
    if (inLibrary && library != nullptr) {
        dlclose(library);
    }
    return value;
}

/* A utility line, which the library sends where its utility globals say. */
void logAUtilityLine()
{
    PelixUtils::XMLParser parser;
    parser.initWithXMLString("not xml");
}

}  // namespace

int main()
{
    check(kLogMessageFnPtr == nullptr && pelixUtilsLogMessageFnPtr == nullptr && pelixUtilsLogger == nullptr,
          "the log globals are not null at start");
    check(std::strcmp(kModuleName, "VerdlesUI") == 0, "kModuleName is not VerdlesUI");
    check(ReadGlobals().kModuleName == kModuleName, "the host's library sees another kModuleName");

    CountingLogger logger;
    PelixUtils::SetLogger(reinterpret_cast<void*>(&otherLog), &logger);
    check(pelixUtilsLogMessageFnPtr == &otherLog, "after SetLogger the host sees no log function");
    check(pelixUtilsLogger == &logger, "after SetLogger the host sees no logger object");
    SeenGlobals seen = ReadGlobals();
    check(seen.pelixUtilsLogMessageFnPtr == &otherLog && seen.pelixUtilsLogger == &logger,
          "after SetLogger the host's library sees other values");

    // What the host writes, the library reads.
    PelixUtils::SetLogger(nullptr, nullptr);
    pelixUtilsLogger = &logger;
    logAUtilityLine();
    check(logger.lines > 0, "a logger object the host stored itself hears nothing");

    InitializationStructure init = {nullptr, &hostSend, &hostLog, nullptr, nullptr};
    const char* arguments =
        "<CommandLineArguments><appletID>VerdlesPanel_BL</appletID><appletVersion>3.0</appletVersion>"
        "<appletInstanceID>1</appletInstanceID></CommandLineArguments>";
    check(initialize(arguments, &init) == 1, "initialize failed");
    check(kLogMessageFnPtr == &hostLog, "after initialize the host sees no kLogMessageFnPtr");
    check(pelixUtilsLogMessageFnPtr == &hostLog, "after initialize the host sees no utility log function");
    check(pelixUtilsLogger == nullptr, "initialize left the logger object in place");
    check(ProcessMessageManager::mFunctionMapper.count("ShowProxyDialog") == 1,
          "the host does not see the handlers initialize registered");
    check(ProcessMessageManager::mInstances.empty(), "the host sees instances");
    seen = ReadGlobals();
    check(seen.kLogMessageFnPtr == &hostLog && seen.pelixUtilsLogMessageFnPtr == &hostLog &&
              seen.pelixUtilsLogger == nullptr,
          "after initialize the host's library sees other log values");
    check(seen.payloadHandlers == ProcessMessageManager::mFunctionMapper.size() && seen.instances == 0,
          "the host's library sees other tables");
    check(foundValue<HostLogMessageFn>("kLogMessageFnPtr", true) == &hostLog &&
              foundValue<HostLogMessageFn>("kLogMessageFnPtr", false) == &hostLog,
          "dlsym finds another kLogMessageFnPtr");
    check(foundValue<HostLogMessageFn>("pelixUtilsLogMessageFnPtr", false) == &hostLog,
          "dlsym finds another utility log function");
    check(modulesLogged.count("VerdlesUI") == 1, "the library's lines are not under its module name");

    modulesLogged.clear();
    logAUtilityLine();
    check(modulesLogged.count("PelixUtils") == 1, "a utility line does not reach the host's log");
    finalize("");

    if (failures == 0) {
        std::printf("globals host: every exported variable is one object\n");
    }
    return failures == 0 ? 0 : 1;
}
