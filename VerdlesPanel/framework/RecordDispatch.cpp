// The record handlers and their dispatch straight from the host's record.
#include <VerdlesPanel/framework/internal/RecordDispatch.h>

#include <string>
#include <typeinfo>
#include <vector>

#include <VerdlesPanel/framework/ProcessMessageOutput.h>
#include <VerdlesPanel/framework/internal/MessageRecordAssign.h>

namespace {

/* One registerRecordHandler: for managers of exactly `manager`'s class,
   `fromRecord` stands for `method`. */
struct RecordEntry {
    const std::type_info* manager;
    ProcessMessageManager::MessageHandler::Method method;
    ProcessMessageManager::RecordHandler::Method fromRecord;
};

/* The record handlers, and the keys of the map lookups, kept so that a
   long one allocates once. Each key is read only before the handler
   runs, so a nested call that overwrites it takes nothing from the call
   it is nested in. */
struct RecordDispatchState {
    std::vector<RecordEntry> entries;
    std::string instanceKey;
    std::string commandKey;
};

// Like the handler tables, filled from initialize on, not while the
// library's objects are made.
RecordDispatchState kept;

// Up to this many entries a table is searched from end to end, by length
// first: cheaper than a tree search's text comparisons.
constexpr std::size_t kScannedEntries = 4;

/* table.find(key), for a table keyed by command name. */
template <typename Table>
typename Table::const_iterator findCommand(const Table& table, const std::string& key)
{
    if (table.size() > kScannedEntries) {
        return table.find(key);
    }
    if (table.empty()) {
        return table.end();
    }
    auto entry = table.begin();
    for (std::size_t left = table.size();; ++entry) {  // counted: no step from the last to the end
        if (entry->first.size() == key.size() && entry->first == key) {
            return entry;
        }
        if (--left == 0) {
            return table.end();
        }
    }
}

/* The message handler the base processMessage would run for `command`,
   or null when it would run a payload handler or none. */
ProcessMessageManager::MessageHandler::Method messageHandlerFor(const std::string& command)
{
    const auto& payloadTable = ProcessMessageManager::mFunctionMapper;
    const auto payloadEntry = findCommand(payloadTable, command);
    if (payloadEntry != payloadTable.end() && payloadEntry->second.method != nullptr) {
        return nullptr;
    }
    const auto& messageTable = ProcessMessageManager::mFunctionMessageObjectMapper;
    const auto messageEntry = findCommand(messageTable, command);
    if (messageEntry == messageTable.end() || messageEntry->second.object != nullptr) {
        return nullptr;
    }
    return messageEntry->second.method;
}

}  // namespace

void ProcessMessageManager::addRecordHandler(const std::type_info& manager, MessageHandler::Method method,
                                             RecordHandler::Method fromRecord)
{
    std::vector<RecordEntry>& entries = kept.entries;
    for (RecordEntry& entry : entries) {
        if (*entry.manager == manager && entry.method == method) {
            entry.fromRecord = fromRecord;
            return;
        }
    }
    entries.push_back({&manager, method, fromRecord});
}

ProcessMessageManager* verdles::detail::ManagerForRecord(const MessageStruct& record)
{
    if (!ProcessMessageManager::mInstances.empty()) {
        std::string& key = kept.instanceKey;
        AssignText(key, record.targetInstanceID);
        ProcessMessageManager* instance = ProcessMessageManager::getInstance(key, false);
        if (instance != nullptr) {
            return instance;
        }
    }
    return GetMessageManager();
}

bool verdles::detail::DispatchRecord(ProcessMessageManager& manager, const MessageStruct& record,
                                     ReleaseOutputFn* releaseOut, const char*& reply)
{
    if (kept.entries.empty()) {
        return false;
    }
    std::string& command = kept.commandKey;
    AssignText(command, record.message);
    const ProcessMessageManager::MessageHandler::Method method = messageHandlerFor(command);
    if (method == nullptr) {
        return false;
    }
    const std::type_info& managerClass = typeid(manager);
    for (const RecordEntry& entry : kept.entries) {
        if (entry.method == method && *entry.manager == managerClass) {
            // Copied: a handler may register more while it runs.
            const ProcessMessageManager::RecordHandler::Method fromRecord = entry.fromRecord;
            const ProcessMessageOutput output = (manager.*fromRecord)(record);
            reply = output.GetOutput(releaseOut);
            return true;
        }
    }
    return false;
}
