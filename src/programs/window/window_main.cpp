// sanguo: the desktop program of 三国Zorv, host or player, one window with
// 显示编辑框 and 选择列表框 for the keyboard and the screen reader.

#include <QApplication>

#include <SDL.h>
#include <signal.h>

#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>

#include "kit/command_line.h"
#include "programs/window/main_window.h"

namespace {

const char* const kUsage =
    "Usage: sanguo [--config-dir DIR]\n"
    "\n"
    "Plays or hosts 三国Zorv in one window made for the keyboard and the screen\n"
    "reader. The help page 游戏操作说明.html in the game's data folder lists every key.\n"
    "\n"
    "  --config-dir DIR  folder of config.ini, settings.ini and the host's backup\n"
    "                    serverlog.ini (default: the program's folder when it can\n"
    "                    be written, else ~/.config/sanguo)\n"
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
    options.configDir =
        configDir.value_or(sanguo::defaultConfigDirectory(QCoreApplication::applicationDirPath().toStdString()));
    std::error_code ec;
    std::filesystem::create_directories(options.configDir, ec);

    sanguo::MainWindow window(std::move(options));
    window.start();
    return QApplication::exec();
}
