/* ProcessMessageOutput.h — the reply of a command handler, on its way back
 * to the host through processMessage.
 *
 *   ProcessMessageOutput handled("Success");        // a literal: no copy
 *   ProcessMessageOutput answer(std::string(xml));  // an owned text
 *
 * A literal goes to the host unchanged; an owned text goes as a heap copy
 * released by the host through releaseOutputString.
 */
#ifndef VERDLES_FRAMEWORK_PROCESSMESSAGEOUTPUT_H
#define VERDLES_FRAMEWORK_PROCESSMESSAGEOUTPUT_H

#include <string>

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT ProcessMessageOutput {
public:
    std::string outputText;    // an owned reply, empty by default
    const char* staticOutput;  // a reply with static lifetime, null by default

    ProcessMessageOutput();
    /* Keeps the pointer itself: pass only texts that live for ever (literals). */
    ProcessMessageOutput(const char* staticText);
    ProcessMessageOutput(const std::string& text);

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
