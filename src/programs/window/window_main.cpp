// sanguo: the desktop program of 三国Zorv, host or player, one window with
// 显示编辑框 and 选择列表框 for the keyboard and the screen reader.

#include <QApplication>

#include <SDL.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <string>

#include "kit/command_line.h"
#include "platform/user_folders.h"
#include "programs/window/main_window.h"

namespace {

const char* const kUsage =
    "Usage: sanguo [--config-dir DIR] [--server ADDRESS]\n"
    "\n"
    "Plays or hosts 三国Zorv in one window made for the keyboard and the screen\n"
    "reader. The help page 游戏操作说明.html in the game's data folder lists every key.\n"
    "While a hosting window hides in the tray, starting sanguo again shows it.\n"
    "\n"
    "  --config-dir DIR  folder of config.ini, settings.ini and the host's backup\n"
    "                    serverlog.ini (default: config.ini and settings.ini in\n"
    "                    ~/.config/sanguo, serverlog.ini in ~/.local/share/sanguo)\n"
    "  --server ADDRESS  the battlefield the connect boxes offer (host, host:port),\n"
    "                    instead of the last one; config.ini keeps the last one\n"
    "  --identity TEXT   FOR TESTS ONLY: this computer's identity on the battlefield\n"
    "  --speech-log FILE FOR TESTS ONLY: every text the game speaks also goes to FILE\n"
    "  --text-log FILE   FOR TESTS ONLY: every text written into the text box also goes to FILE\n"
    "  --seed N          FOR TESTS AND REPLAYS: the game's random numbers from the fixed seed N\n"
    "                    (0 to 4294967295) instead of the clock\n"
    "  --help            this text\n"
    "  --version         the game's version\n";

}  // namespace

int main(int argc, char** argv) {
    sanguo::WindowOptions options;
    std::optional<std::filesystem::path> configDir;
    auto text = [](auto& target) {
        return [&target](const std::string& value) {
            target = value;
            return std::string();
        };
    };
    sanguo::kit::CommandLine line("sanguo", kUsage);
    line.option("--config-dir",
                [&configDir](const std::string& value) {
                    std::error_code ec;
                    std::filesystem::create_directories(value, ec);
                    configDir = std::filesystem::absolute(value);
                    return std::string();
                })
        .option("--server", text(options.server))
        .option("--identity", text(options.identity))
        .option("--speech-log", text(options.speechLog))
        .option("--text-log", text(options.textLog))
        .option("--seed", [&options](const std::string& value) -> std::string {
            std::uint32_t seed = 0;
            if (!sanguo::kit::readWhole(value, seed)) return "--seed needs a whole number from 0 to 4294967295";
            options.seed = seed;
            return {};
        });
    if (const std::optional<int> status = line.parse(argc, argv)) return *status;

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName("sanguo");
    QGuiApplication::setDesktopFileName("org.sanguozorv.sanguo");  // the desktop's entry, icon and metainfo
    QApplication::setQuitOnLastWindowClosed(true);
    // A copy hiding in the tray is brought back instead of opening a second window.
    options.wakeName = sanguo::wakeNameOfThisUser();
    if (sanguo::bringBackHiddenCopy(options.wakeName)) {
        std::fprintf(stderr, "sanguo: the window hidden in the tray is shown again\n");
        return 0;
    }
    if (configDir) {
        options.configDir = options.dataDir = *configDir;
    } else {
        options.configDir = sanguo::userConfigFolder();
        options.dataDir = sanguo::userDataFolder();
        const std::string moved = sanguo::bringPlayerFiles(QCoreApplication::applicationDirPath().toStdString(),
                                                           options.configDir, options.dataDir);
        if (!moved.empty()) std::fprintf(stderr, "sanguo: %s\n", moved.c_str());
    }
    std::error_code ec;
    std::filesystem::create_directories(options.configDir, ec);
    std::filesystem::create_directories(options.dataDir, ec);

    sanguo::MainWindow window(std::move(options));
    window.start();
    return QApplication::exec();
}
