#include "server/backup.h"

#include <string>


namespace sanguo {
namespace {

// A new name for a file that must be kept: "<path>.unreadable", then "-2", "-3" ...
std::string asideName(FileStore& store, const std::string& path) {
    std::string name = path + ".unreadable";
    for (int n = 2; store.exists(name) && n < 10000; ++n) name = path + ".unreadable-" + std::to_string(n);
    return store.exists(name) ? std::string() : name;
}

}  // namespace

bool backupDue(const ServerState& state, int periodTicks) {
    return !state.serverInfo.hostName.empty() && state.playerRegistry.count() >= 1 && periodTicks > 0 &&
           state.tickCount % periodTicks == 0;
}

bool backupServer(ServerState& state, BackupFile& backup, ServerLog& log) {
    const BackupSettings& settings = backup.settings();
    bool written = false;
    if (backup.blocked()) {
        log.line("backup skipped: " + settings.path + " could not be read at start and is kept as it is");
    } else if (!(written = backup.files().write(settings.path, settings.password, backupText(state)))) {
        log.line("backup could not be written to " + settings.path);
    }
    // Only a backup that reached the disk is announced as done; a failing one is
    // announced once, when it starts failing, so the news is not flooded every minute.
    if (written) {
        state.addNews("服务器自动备份完成。");
    } else if (!backup.blocked() && !backup.failing()) {
        state.addNews("服务器自动备份失败！");
    }
    backup.setFailing(!written && !backup.blocked());
    return written;
}

RestoreOutcome restoreServer(ServerState& state, BackupFile& backup, ServerLog& log) {
    const BackupSettings& settings = backup.settings();
    ProtectedFiles::Read file = backup.files().read(settings.path, settings.password);

    if (file.status == ProtectedFiles::Status::Unreadable) {
        // Wrong file password, damage, or not our file: keep it, under another
        // name, so the next backup cannot overwrite what may be the only copy.
        FileStore& store = backup.files().store();
        std::string aside = asideName(store, settings.path);
        if (!aside.empty() && store.rename(settings.path, aside)) {
            log.line("backup " + settings.path +
                     " cannot be read (wrong file password or a damaged file); moved aside to " + aside +
                     "; hosting goes on without it");
            state.addNews("服务器备份文件无法读取（文件密码不符或文件已损坏），已改名保存为" +
                                               aside + "，服务器照常运行。");
            return RestoreOutcome::SetAside;
        }
        backup.block();
        log.line("backup " + settings.path +
                 " cannot be read and cannot be renamed; it is kept and no backup is written in this run");
        state.addNews("服务器备份文件无法读取，也无法改名保存；为保护该文件，本次运行不做自动备份。");
        return RestoreOutcome::Blocked;
    }
    if (file.status != ProtectedFiles::Status::Ok) return RestoreOutcome::NoBackup;

    if (!readBackupText(state, file.text)) return RestoreOutcome::NoBackup;
    state.addNews("导入服务器备份成功！");
    return RestoreOutcome::Restored;
}

bool clearBackup(BackupFile& backup) { return backup.files().empty(backup.settings().path); }

}  // namespace sanguo
