// sanguo: the desktop program of 三国Zorv, host or player, one window with
// 显示编辑框 and 选择列表框 for the keyboard and the screen reader.

#include <QApplication>

#include <SDL.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "programs/window/main_window.h"

namespace {

constexpr int kUsageError = 2;

const char* const kUsage =
    "Usage: sanguo [--config-dir DIR]\n"
    "\n"
    "Plays or hosts 三国Zorv in one window made for the keyboard and the screen\n"
    "reader. The help page 游戏操作说明.html beside the program lists every key.\n"
    "\n"
    "  --config-dir DIR  folder of config.ini, settings.ini and the host's backup\n"
    "                    serverlog.ini (default: the program's folder when it can\n"
    "                    be written, else ~/.config/sanguo)\n"
    "  --identity TEXT   FOR TESTS ONLY: this computer's identity on the battlefield\n"
    "  --speech-log FILE FOR TESTS ONLY: every text the game speaks also goes to FILE\n"
    "  --text-log FILE   FOR TESTS ONLY: every text written into the text box also goes to FILE\n"
    "  --seed N          FOR TESTS AND REPLAYS: the game's random numbers from the fixed seed N\n"
    "                    (0 to 4294967295) instead of the clock\n"
    "  --help            this text\n";

}  // namespace

int main(int argc, char** argv) {
    sanguo::WindowOptions options;
    std::optional<std::filesystem::path> configDir;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (name != "--config-dir" && name != "--identity" && name != "--speech-log" &&
            name != "--text-log" && name != "--seed") {
            std::fprintf(stderr, "sanguo: unknown option %s\n(see sanguo --help)\n", name.c_str());
            return kUsageError;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "sanguo: %s needs a value\n", name.c_str());
            return kUsageError;
        }
        const std::string value = argv[++i];
        if (name == "--config-dir") {
            std::error_code ec;
            std::filesystem::create_directories(value, ec);
            configDir = std::filesystem::absolute(value);
        } else if (name == "--identity") {
            options.identity = value;
        } else if (name == "--seed") {
            char* end = nullptr;
            errno = 0;
            const unsigned long long seed = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || value[0] == '-' || *end != '\0' || errno != 0 || seed > 0xFFFFFFFFull) {
                std::fprintf(stderr, "sanguo: --seed needs a whole number from 0 to 4294967295\n");
                return kUsageError;
            }
            options.seed = static_cast<std::uint32_t>(seed);
        } else if (name == "--text-log") {
            options.textLog = value;
        } else {
            options.speechLog = value;
        }
    }

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName("sanguo");
    QApplication::setQuitOnLastWindowClosed(true);
    options.configDir =
        configDir.value_or(sanguo::defaultConfigDirectory(QCoreApplication::applicationDirPath().toStdString()));
    std::error_code ec;
    std::filesystem::create_directories(options.configDir, ec);

    sanguo::MainWindow window(std::move(options));
    window.start();
    return QApplication::exec();
}
