#include "kit/host_side.h"

#include <QNetworkInterface>

#include <cerrno>
#include <cstring>

#include "data/roster.h"
#include "platform/connection_router.h"
#include "platform/directory_file_store.h"
#include "platform/game_clock.h"
#include "platform/tcp_listener.h"
#include "platform/thread_pool_hasher.h"
#include "platform/web_listener.h"
#include "server/backup.h"

namespace sanguo::kit {
namespace {

constexpr const char* kBackupFile = "serverlog.ini";

}  // namespace

HostSide::HostSide(HostSettings settings, Random& random, ServerLog& log)
    : settings_(std::move(settings)),
      log_(log),
      router_(std::make_unique<ConnectionRouter>()),
      listener_(std::make_unique<TcpListener>()),
      hasher_(std::make_unique<ThreadPoolPasswordHasher>()),
      server_(std::make_unique<BattlefieldServer>(*router_, random, log, buildGeneralRoster())),
      events_(std::make_unique<ForwardConnectionEvents<BattlefieldServer>>(*server_)),
      files_(std::make_unique<DirectoryFileStore>(settings_.dataFolder)),
      backup_(std::make_unique<BackupFile>(
          *files_, BackupSettings{kBackupFile, settings_.backupPassword, settings_.backupTicks})) {
    server_->setPasswordHasher(*hasher_);
    server_->setConnectionLimits(settings_.limits);
    router_->setEvents(events_.get());
    listener_->setEvents(&router_->eventsFrom(*listener_));
    listener_->setLog(&log_);
    listener_->setInputRate(1024.0 * settings_.inputRateKib);
    if (settings_.webPort > 0) {
        if (settings_.webFolder.empty()) settings_.webFolder = defaultWebFolder();
        webListener_ = std::make_unique<WebListener>(settings_.webFolder);
        webListener_->setEvents(&router_->eventsFrom(*webListener_));
        webListener_->setLog(&log_);
        webListener_->setInputRate(1024.0 * settings_.inputRateKib);
        webListener_->setHandshakeTimeout(settings_.webHandshakeMs);
    }
}

HostSide::~HostSide() {
    stop();
    listener_->setEvents(nullptr);  // closing the connections now tells the server nothing
    if (webListener_) webListener_->setEvents(nullptr);
}

bool HostSide::listen() {
    if (listener_->listen(static_cast<quint16>(settings_.port))) return true;
    log_.line("cannot listen on port " + std::to_string(settings_.port) + ": " + listenError());
    return false;
}

int HostSide::port() const { return listener_->port(); }

std::string HostSide::listenError() const { return listener_->errorText().toStdString(); }

bool HostSide::listenWeb() {
    if (!webListener_) return true;
    if (webListener_->listen(static_cast<quint16>(settings_.webPort))) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(settings_.webFolder / "index.html", ec)) {
            log_.line("the web folder " + settings_.webFolder.string() + " has no index.html: browsers find no page");
        }
        return true;
    }
    log_.line("cannot listen on web port " + std::to_string(settings_.webPort) + ": " +
              webListener_->errorText().toStdString());
    return false;
}

int HostSide::webPort() const { return webListener_ ? webListener_->port() : 0; }

RestoreOutcome HostSide::start() {
    server_->startHosting(settings_.maxPlayers, settings_.address, settings_.hostName);
    const RestoreOutcome restored = restoreServer(server_->state(), *backup_, log_);
    if (restored == RestoreOutcome::Restored) {
        log_.line("backup restored: " + std::to_string(server_->state().playerRegistry.count()) +
                  " registry entries, " + std::to_string(server_->state().registeredCount()) + " players");
    } else if (restored == RestoreOutcome::NoBackup) {
        log_.line("no backup to restore");
    }
    server_->setBackupHandler([this](ServerState& state) { writeBackup(state, "backup"); }, settings_.backupTicks);
    clock_ = std::make_unique<GameClock>([this] {
        server_->timerTick();
        if (const std::string wrong = server_->checkInvariants(); !wrong.empty()) log_.line(wrong);
    });
    clock_->setPeriod(1000);  // one tick a second
    return restored;
}

bool HostSide::writeBackup(ServerState& state, const char* what) {
    if (!backupServer(state, *backup_, log_)) return backup_->blocked();
    log_.line(std::string(what) + " written: " + std::to_string(state.playerRegistry.count()) + " registry entries");
    return true;
}

std::string HostSide::writeFinalBackup() {
    if (server_->state().playerRegistry.count() == 0) return {};
    if (writeBackup(server_->state(), "final backup")) return {};
    const int error = errno;
    return error != 0 ? std::strerror(error) : "the file could not be written";
}

bool HostSide::emptyBackup() {
    const bool emptied = clearBackup(*backup_);
    log_.line(emptied ? "backup emptied" : "backup could not be emptied");
    return emptied;
}

void HostSide::stop() {
    if (clock_) clock_->setPeriod(0);
}

// The first IPv4 address of an interface that is up and not loopback; empty
// when the machine has none.
std::string firstOwnAddress() {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback()) {
                return ip.toString().toStdString();
            }
        }
    }
    return {};
}

bool emptyBackupIn(const std::filesystem::path& dataFolder, const std::string& backupPassword) {
    DirectoryFileStore files(dataFolder);
    BackupFile backup(files, BackupSettings{kBackupFile, backupPassword, 60});
    return clearBackup(backup);
}

}  // namespace sanguo::kit
