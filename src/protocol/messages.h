#pragma once
// Every message of the game, declared once: its code, its variant (the sub-code
// that selects it), its direction and its fields in order. The builders and
// splitters below are derived from this one table, so a field's width lives in
// one place.
//
// Notation of the fields (widths in GBK bytes):
//   N1 N3 N5 N6 N8  a decimal number right-aligned in that many bytes ("%6d")
//   S10             a text right-aligned in 10 bytes ("%10s")
//   K2              a two-byte code carried as a field (the login kind, a relay sub-code)
//   I               an unpadded decimal number, "-" in front when negative
//   T               unpadded text to the end of the message (or up to the TAB that follows it)
//   TAB             one byte 0x09
// Nothing is ever cut: a longer value shifts the later fields, as on the wire.
//
// Texts handed to the builders and handed back by the splitters are UTF-8; the
// messages themselves are GBK bytes. Bytes a peer sends that are not valid GBK
// are never an error: each such byte reads as "?" (see fromGbkLossy), so a
// broken message yields a harmless text instead of a crash or a lost message.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sanguo {

enum class Notation { N1, N3, N5, N6, N8, S10, K2, I, T, TAB };

enum class Direction {
    ToServer,  // client to server
    ToClient,  // server to client
    Relay,     // one player to another inside the "19" envelope
};

enum class MessageId {
    // client to server
    Login,              // "01"
    Registration,       // "15"
    ContinuedLogin,     // "22"
    PlayerListRequest,  // "14list"
    ChallengeRefusal,   // "1411"
    NewsPageRequest,    // "1412"
    Challenge,          // "16"
    Acceptance,         // "18"
    RelayEnvelope,      // "19" (client to server)
    Recruit,            // "20"
    SetPassword,        // "21" .. "01"
    EngagementReport,   // "21" .. "02"
    CampUpdate,         // "21" .. "03"
    ModeReport,         // "21" .. "04"
    Quit,               // "24"
    Timeout,            // "25"
    // server to client
    Greeting,             // "01"
    Error,                // "00"
    Info,                 // "11"
    NicknameTaken,        // "12name"
    OpponentGone,         // "12off"
    EngagementConfirmed,  // "1201"
    TargetBusy,           // "1202"
    PlayerList,           // "13"
    ChallengeForwarded,   // "16"
    GeneralJoins,         // "1703"
    LoginAccepted,        // "1704"
    BattleStarts,         // "1705"
    ContinuedGame,        // "1706"
    RelayForwarded,       // "19" (server to client)
    Notice,               // "26"
    // relay sub-messages (inside "19")
    RecordRequest,     // "01"
    Taunt,             // "02"
    PlaySound,         // "03"
    RecordText,        // "04"
    Dispatch,          // "06"
    SkillChoice,       // "07"
    EngagementResult,  // "08"
    Retreat,           // "09"
    CardRequest,       // "10"
};

// Every field of the table by name; handlers read fields by these names, never by position.
enum class Field {
    kind, title, version, diskId, nickname, password, playerNumber, challenger, page, sender, addressee,
    subCode, data, recruiter, gold, rankSum, general, stamina, troops, score, mode, opponent, text,
    result, notice, taunt, sound, tableKind, skill, attack, tab,
};

// What a number in a field may be, so one check does the ranges of every message on both sides.
enum class Domain {
    Free,          // any number, or a text
    Player,        // a registry entry: 1 .. the registry's size
    PlayerOrNone,  // 0 (left out) or a registry entry
    Roster,        // a general: 1 .. the roster's size
    Result,        // an engagement result: 0, or a general's roster number with either sign
    TableKind,     // 1 ordinary skill, 2 special skill
    Skill,         // 1 .. the size of the table the message's tableKind names
    Notice,        // 1 .. the number of notices
    Mode,          // 0 normal, 1 in battle or challenged, 2 truce, 3 hidden
    Taunt,         // 0 .. 9
};

struct FieldSpec {
    Notation notation;
    Field name;
    Domain domain = Domain::Free;
    // Taken from the last bytes of the message instead of its position
    // (the player number of the continued login).
    bool fromEnd = false;
};

struct MessageSpec {
    MessageId id;
    Direction direction;
    std::string_view code;     // the two-byte code; "19" for the relay sub-messages
    std::string_view variant;  // the bytes that select this message within its code, or empty
    // The variant is the whole rest of the message ("12name", "14list", relay "01" and "10")
    // rather than its first two bytes.
    bool wholeVariant;
    int variantOffset;  // where the variant starts after the code (6 for "21", after the player number)
    std::span<const FieldSpec> fields;
    int repeatFrom;  // fields from this index on repeat zero or more times; -1 for none
};

// The whole table, in the order of the enum.
std::span<const MessageSpec> messageTable();
const MessageSpec& messageSpec(MessageId id);
int notationWidth(Notation n);  // fixed width in bytes; 0 for I and T

// One field's value. Builders read `number` for numeric fields and `text` for
// text fields; splitters fill both (numbers read leniently from the bytes).
struct FieldValue {
    std::int64_t number = 0;
    std::string text;  // UTF-8
    FieldValue() = default;
    FieldValue(int n) : number(n) {}
    FieldValue(long n) : number(n) {}
    FieldValue(long long n) : number(n) {}
    FieldValue(std::string_view t) : text(t) {}
    FieldValue(const std::string& t) : text(t) {}
    FieldValue(const char* t) : text(t) {}
};

// Builds the GBK text of a message from its field values in table order.
// Missing values build as 0 or empty; for a repeated group pass its fields again
// for every item. A relay sub-message builds only its data (sub-code + fields);
// buildRelay wraps it in the client's envelope.
std::string buildMessage(MessageId id, const std::vector<FieldValue>& values = {});
std::string buildMessage(MessageId id, std::initializer_list<FieldValue> values);

// "19" + sender (N6) + addressee (N6) + sub-code + data: a client's relay message.
std::string buildRelay(MessageId sub, int sender, int addressee, const std::vector<FieldValue>& data = {});
// The answer "04" to a record or card request: the requester's six bytes exactly as they arrived
// stand in the addressee's place.
std::string buildRecordReply(int sender, std::string_view requesterField, std::string_view textUtf8);
// What the server passes on to the addressee: "19" + the sender's six bytes as received + sub-code +
// data, all GBK bytes passed through untouched.
std::string forwardRelay(std::string_view senderField, std::string_view payload);
// The same written over `out`, whose room serves again.
void forwardRelay(std::string& out, std::string_view senderField, std::string_view payload);

struct ParsedMessage {
    const MessageSpec* spec = nullptr;
    std::vector<FieldValue> fields;  // in table order; a repeated group adds its fields once per item
    std::vector<const FieldSpec*> layout;  // the table's field behind each value
    MessageId id() const { return spec->id; }
    // A field by name; in a repeated group, the field of that item (0-based). Absent fields read
    // 0 or empty.
    std::int64_t number(Field f, size_t item = 0) const;
    const std::string& text(Field f, size_t item = 0) const;
    // How many items of its repeated group the message carries (0 without one).
    size_t items() const;

private:
    const FieldValue* find(Field f, size_t item) const;
};

// A message read for its numbers alone: what the server needs of a relay it passes on. Every
// numeric field (N1 to N8, I) reads as in ParsedMessage (the same bytes, the same reader); a text
// field reads 0, unread. Nothing is converted, kept or allocated. Every message to the server
// and every relayed sub-message fits.
struct MessageNumbers {
    static constexpr size_t kMaxFields = 8;
    const MessageSpec* spec = nullptr;
    size_t count = 0;
    // The first `count` are set: the table's field behind each value, and the value.
    std::array<const FieldSpec*, kMaxFields> layout;
    std::array<std::int64_t, kMaxFields> values;
    MessageId id() const { return spec->id; }
    // A field by name; an absent field reads 0.
    std::int64_t number(Field f) const;
};

// The sizes the domains are measured against. The client does not know the registry's size
// and takes the most entries a registry can hold.
struct DomainLimits {
    int players = 0;
    int generals = 401;
    int skills = 36;
    int specialSkills = 66;
    int notices = 5;
};

// The first field of the message whose number lies outside its domain, or nothing when every
// number is in range.
std::optional<Field> outOfDomain(const ParsedMessage& m, const DomainLimits& limits);
std::optional<Field> outOfDomain(const MessageNumbers& m, const DomainLimits& limits);
std::string_view fieldName(Field f);

// The server's split of a message: code = bytes 1-2; R = the rest; A = bytes 1-6 of R,
// B = bytes 7-12 of R, P = everything after byte 12 of R. Views into the GBK bytes;
// absent parts are empty.
struct ServerSplit {
    std::string_view code, R, A, B, P;
};
ServerSplit splitAtServer(std::string_view message);

// The client's split: code = bytes 1-2, S = the rest; for "19" also sender = bytes 1-6 of S and
// payload = the rest of S.
struct ClientSplit {
    std::string_view code, S, sender, payload;
};
ClientSplit splitAtClient(std::string_view message);

// Which message this is and its fields. Empty for a code or variant the receiver does not know.
std::optional<ParsedMessage> parseToServer(std::string_view message);
std::optional<ParsedMessage> parseToClient(std::string_view message);
// A relay sub-message from its payload (sub-code + data, as after the sender's six bytes).
std::optional<ParsedMessage> parseRelay(std::string_view payload);
// The same two, numbers only (see MessageNumbers).
std::optional<MessageNumbers> readNumbersToServer(std::string_view message);
std::optional<MessageNumbers> readRelayNumbers(std::string_view payload);

}  // namespace sanguo
