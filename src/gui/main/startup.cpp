/*
 * Runs before the main window exists, so each prompt here is a CMessagePrompt with no parent.
 * TakeDataFolderOrHandOver tries the data folder's lock once without waiting and turns a busy or
 * failed lock into a question or a warning. RunStartupUpdateCheck loads the main settings and runs
 * the weekly check through an owner that does nothing with notices. It then writes back the new
 * time the check returns.
 */
#include "gui/main/startup.h"

#include <QCoreApplication>
#include <chrono>
#include <ctime>

#include "gui/main/instance_channel.h"
#include "gui/main/main_window.h"
#include "gui/skin/message_prompt.h"
#include "settings/main_settings.h"
#include "update/update_owner.h"
#include "update/update_run.h"

namespace {

// The update client's notices have no window to go to before the main window opens; the wait
// keeps the program's events flowing.
class StartupUpdateOwner : public IUpdateOwner {
public:
    // Notices are dropped; DispatchPending lets Qt handle pending events for up to 5 ms per call,
    // so the program keeps responding while the check waits.
    void PostNotice(unsigned, uint32_t, int32_t) override {}
    void DispatchPending() override { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }
};

}  // namespace

std::optional<DataFolderLock> TakeDataFolderOrHandOver(const std::string& dataFolder) {
    // A zero wait: the lock is either taken now or reported busy, never waited for.
    DataLockAttempt attempt = LockDataFolder(dataFolder, std::chrono::milliseconds(0));
    CMessagePrompt prompt(nullptr);
    switch (attempt.status) {
        case DataLockStatus::kHeld: return std::move(attempt.lock);
        case DataLockStatus::kInUse:
            if (AskQuestion(&prompt, kDataInUseQuestion, kMainTitle, PromptButtons::kYesNo) == PromptAnswer::kYes)
                AskRunningProgramToRaise(InstanceChannelName(LockFileOf(dataFolder)));
            return std::nullopt;
        case DataLockStatus::kFailed: break;
    }
    // kFailed leaves the switch and ends here, with the lock's error text appended to the fixed
    // message.
    ShowWarning(&prompt, std::string(kDataLockFailedText) + attempt.error, kMainTitle);
    return std::nullopt;
}

bool RunStartupUpdateCheck(const SettingsRoot& root) {
    MainSettings settings;
    LoadMainSettings(root, settings);
    UpdateRunSetup setup =
        DefaultUpdateRunSetup(QCoreApplication::applicationFilePath().toLocal8Bit().toStdString());
    StartupUpdateOwner owner;
    CMessagePrompt prompt(nullptr);
    // The stored time is narrowed to 32 bits for the check; the new time is saved only when the
    // outcome asks for it.
    const WeeklyCheckOutcome outcome = RunWeeklyUpdateCheck(static_cast<uint32_t>(settings.tProgramRebirth),
                                                            std::time(nullptr), setup, &owner, &prompt);
    if (outcome.bWriteRebirth) SaveProgramRebirth(root, outcome.tNewRebirth);
    return outcome.bEndProgram;
}
