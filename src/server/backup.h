#pragma once
// The server's backup: the player registry and the ownership of every general
// written once a minute to the protected file serverlog.ini, read back when
// the server starts again, and emptied when the host destroys the server.
//
// The text itself is laid out in backup_text.h.

#include <string>

#include "server/backup_text.h"
#include "server/server_state.h"
#include "server/protected_file.h"
#include "ports/connections.h"

namespace sanguo {

// The file password of the backup unless the host sets another.
inline constexpr const char* kDefaultBackupPassword = "rwvb5064";

struct BackupSettings {
    std::string path = "serverlog.ini";  // a relative path is taken in the store's folder
    std::string password = kDefaultBackupPassword;
    int periodTicks = 60;  // a backup every this many ticks of the host's clock
};

// The backup file of one running server.
class BackupFile {
public:
    BackupFile(FileStore& store, BackupSettings settings) : files_(store), settings_(std::move(settings)) {}

    ProtectedFiles& files() { return files_; }
    const BackupSettings& settings() const { return settings_; }
    // True when a backup file that cannot be read could not be moved aside
    // either: no backup overwrites it for the rest of the run.
    bool blocked() const { return blocked_; }
    void block() { blocked_ = true; }
    // True while the last backup could not be written.
    bool failing() const { return failing_; }
    void setFailing(bool failing) { failing_ = failing; }

private:
    ProtectedFiles files_;
    BackupSettings settings_;
    bool blocked_ = false;
    bool failing_ = false;
};

// True on the ticks where the host backs up: hosting, a non-empty registry,
// and the tick count a multiple of the period.
bool backupDue(const ServerState& state, int periodTicks);

// Writes the whole backup at once and adds "服务器自动备份完成。" to the news.
// A failed write goes to the operator's log, and the first of a run of failures
// adds "服务器自动备份失败！" to the news instead. True when the file was written.
bool backupServer(ServerState& state, BackupFile& backup, ServerLog& log);

enum class RestoreOutcome {
    NoBackup,   // no file, an empty one, or no players in it: nothing changed
    Restored,   // registry and roster replaced, "导入服务器备份成功！" in the news
    SetAside,   // the file could not be read; it now has another name and the server starts empty
    Blocked,    // the file could not be read nor renamed; it is kept and never overwritten
};

// Reads the backup into the registry and the roster, once, as the server starts.
RestoreOutcome restoreServer(ServerState& state, BackupFile& backup, ServerLog& log);

// Empties the backup file (zero bytes): the next restore finds no players.
bool clearBackup(BackupFile& backup);

}  // namespace sanguo
