// Times one backup and one restore of the server with 10000 and 100000
// registered players plus the 401 generals, on a real folder (fsync included).
// "1st" includes deriving the key from the file password (argon2id, once per
// run); later backups of the same run reuse the key. "(of it index)" is the
// part of a restore spent rebuilding the server's lookup index of the registry.

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "data/roster.h"
#include "platform/directory_file_store.h"
#include "server/backup.h"

using namespace sanguo;
namespace fs = std::filesystem;

namespace {

struct NullLog : ServerLog {
    void line(std::string_view) override {}
};

ServerState bigState(int players) {
    ServerState s;
    s.serverInfo.hostName = "bench";
    s.generalRoster = buildGeneralRoster();
    for (GameObject& g : s.generalRoster) g.setOwner(g.number() % (players + 1));
    for (int j = 1; j <= players; ++j) {
        RegistryEntry r = RegistryEntry::blank();
        r.nickname = j % 3 == 0 ? "曹操" + std::to_string(j % 10000) : "p" + std::to_string(j);
        // Every other player has set a password: the registry holds its argon2id hash.
        if (j % 2 == 0) r.password = "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHRzb21lc2FsdA$RdescudvJCsgt3ub+b+dWRWJTmaaJObGpp0jHGpOEnM";
        r.gold = 500 + j % 1000;
        r.score = j % 5000;
        r.diskId = "WDC WD10EZEX-08WN4A0_WD-WCC6Y" + std::to_string(1000000 + j);
        s.playerRegistry.append(std::move(r));
    }
    return s;
}

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main() {
    std::string name = (fs::temp_directory_path() / "sanguo-bench-XXXXXX").string();
    fs::path folder = ::mkdtemp(name.data());
    DirectoryFileStore store(folder);
    NullLog log;

    {
        // What "1st" pays once per run: deriving the key from the file password.
        ProtectedFiles files(store);
        auto t = std::chrono::steady_clock::now();
        files.seal(kDefaultBackupPassword, "");
        std::printf("key derivation (argon2id, once per run): %.1f ms\n", msSince(t));
    }
    std::printf("%-8s %12s %12s %12s %12s %14s %8s\n", "players", "backup 1st", "backup next", "restore 1st",
                "restore next", "(of it index)", "file MB");
    for (int players : {10000, 100000}) {
        ServerState state = bigState(players);
        BackupFile backup(store, BackupSettings{});
        auto t = std::chrono::steady_clock::now();
        backupServer(state, backup, log);
        double firstBackup = msSince(t);
        t = std::chrono::steady_clock::now();
        backupServer(state, backup, log);
        double nextBackup = msSince(t);

        // Restores go into a fresh state, as at the start of a server.
        BackupFile fresh(store, BackupSettings{});
        ServerState restored;
        restored.generalRoster = buildGeneralRoster();
        t = std::chrono::steady_clock::now();
        RestoreOutcome outcome = restoreServer(restored, fresh, log);
        double firstRestore = msSince(t);
        ServerState again;
        again.generalRoster = buildGeneralRoster();
        t = std::chrono::steady_clock::now();
        restoreServer(again, fresh, log);
        double nextRestore = msSince(t);
        // The server's lookup index that every restore rebuilds, timed alone on a copy of the registry.
        ServerState indexOnly;
        indexOnly.playerRegistry = again.playerRegistry;
        t = std::chrono::steady_clock::now();
        indexOnly.reindex();
        double reindex = msSince(t);
        if (outcome != RestoreOutcome::Restored || restored.playerRegistry.count() != players ||
            restored.playerRegistry.entry(players).diskId != state.playerRegistry.entry(players).diskId) {
            std::printf("restore did not bring the players back\n");
            return 1;
        }
        std::printf("%-8d %9.1f ms %9.1f ms %9.1f ms %9.1f ms %11.1f ms %8.1f\n", players, firstBackup, nextBackup,
                    firstRestore, nextRestore, reindex, fs::file_size(folder / "serverlog.ini") / 1e6);
    }
    fs::remove_all(folder);
    return 0;
}
