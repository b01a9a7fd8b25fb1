/* ProcessMessageOutput.h — the reply of a command handler, on its way back
 * to the host through processMessage.
 *
 *   ProcessMessageOutput handled("Success");        // a literal: no copy
 *   ProcessMessageOutput answer(std::string(xml));  // an owned text
 *   ProcessMessageOutput copied(text.c_str());      // a pointer: copied
 *
 * A literal (a constant character array) goes to the host unchanged; an
 * owned text goes as a heap copy released by the host through
 * releaseOutputString. A character pointer is copied at once, so that
 * `return text.c_str();` cannot hand the host a text that is gone.
 */
#ifndef VERDLES_FRAMEWORK_PROCESSMESSAGEOUTPUT_H
#define VERDLES_FRAMEWORK_PROCESSMESSAGEOUTPUT_H

#include <cstddef>
#include <string>
#include <type_traits>

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT ProcessMessageOutput {
public:
    std::string outputText;    // an owned reply, empty by default
    const char* staticOutput;  // a reply with static lifetime, null by default

    ProcessMessageOutput();
    /* An owned text: a copy, handed to the host as a heap copy of its own. */
    ProcessMessageOutput(const std::string& text);
    /* A literal, or another constant array that lives for ever: kept as the
       pointer itself. */
    template <std::size_t N>
    ProcessMessageOutput(const char (&literal)[N]) : staticOutput(literal)
    {}
    /* A writable array: copied. */
    template <std::size_t N>
    ProcessMessageOutput(char (&text)[N]) : ProcessMessageOutput(std::string(text))
    {}
    /* A pointer: the text is copied (null gives the empty reply). */
    template <typename Pointer, typename = std::enable_if_t<std::is_same<Pointer, const char*>::value ||
                                                            std::is_same<Pointer, char*>::value>>
    ProcessMessageOutput(Pointer text)
        : ProcessMessageOutput(text != nullptr ? std::string(text) : std::string())
    {}

    /* The reply text for the host; never null. Sets `*releaseOut` to null,
       then returns staticOutput when set, a static empty text when
       outputText is empty, or else a malloc'd copy of outputText with
       `*releaseOut` set to releaseOutputString. With a null `releaseOut`
       no heap copy can be handed over, so an owned text yields the static
       empty text; so does a failed allocation. */
    const char* GetOutput(ReleaseOutputFn* releaseOut) const;
    /* True when staticOutput points at a non-empty text or outputText is
       non-empty. */
    bool HasOutputData() const;
    /* staticOutput when it is a non-empty text, else outputText. */
    std::string GetOutputStr() const;
};

#endif  // VERDLES_FRAMEWORK_PROCESSMESSAGEOUTPUT_H
