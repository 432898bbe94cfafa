#pragma once
// GameInfo: what the program says about itself (title, version, About texts,
// chat-contact links), and the About text.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sanguo {

inline constexpr std::string_view kGameTitle = "三国Zorv";
// The box every player's program opens with.
inline constexpr std::string_view kWelcomeTitle = "欢迎";
inline std::string welcomeText() {
    return "欢迎进入" + std::string(kGameTitle) + "！回车后加载游戏，等候几秒后进入游戏！";
}
// Exactly these six characters; the version text has no closing parenthesis.
inline constexpr std::string_view kGameVersion = "(V1.32";

// The maker's own texts and addresses. These are settings: the program may
// replace any of them (e.g. from its configuration); the members hold the defaults.
struct GameInfoSettings {
    std::string author = "三国Zorv制作组";
    std::string rightsHolder = "Velmora网 三国Zorv制作组";
    // Several lines joined with CR LF.
    std::string contact = "电子邮件：zorv@example.com\r\n论坛：https://velmora.example.org/forum.php";
    // The chat-contact links of the community's administrators.
    std::array<std::string, 4> links{
        "https://chat.example.org/velmora/admin1",
        "https://chat.example.org/velmora/admin2",
        "https://chat.example.org/velmora/admin3",
        "https://chat.example.org/velmora/admin4",
    };
    // The maker's web site, shown on the last line of the About text.
    std::string webSite = "https://velmora.example.org/";
};

class GameInfo {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string value) { title_ = std::move(value); }
    const std::string& version() const { return version_; }
    void setVersion(std::string value) { version_ = std::move(value); }
    const std::string& author() const { return author_; }
    void setAuthor(std::string value) { author_ = std::move(value); }
    const std::string& rightsHolder() const { return rightsHolder_; }
    void setRightsHolder(std::string value) { rightsHolder_ = std::move(value); }
    const std::string& contact() const { return contact_; }
    void setContact(std::string value) { contact_ = std::move(value); }
    const std::string& webSite() const { return webSite_; }
    void setWebSite(std::string value) { webSite_ = std::move(value); }

    // Chat-contact links. resizeLinks makes the list n empty texts long (n < 0 means 0).
    // Element access is 1-based and index 0 (or below) means 1; an index past the
    // end reads the empty text and is not written.
    void resizeLinks(int n);
    std::string link(int index) const;
    void setLink(std::string text, int index);
    int linkCount() const { return static_cast<int>(links_.size()); }

private:
    std::string title_;
    std::string version_;
    std::string author_;
    std::string rightsHolder_;
    std::string contact_;
    std::string webSite_;
    std::vector<std::string> links_;
};

// gameInfo as start-up fills it: title, version, author, rights-holder, contact,
// then four links (and the web-site address of the About text).
GameInfo makeGameInfo(const GameInfoSettings& settings = {});

// The main window's caption: title followed directly by version.
std::string windowCaption(const GameInfo& info);

// The text of the About box, CR LF line breaks.
std::string aboutText(const GameInfo& info);

}  // namespace sanguo
