#include "protocol/messages.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "protocol/fields.h"
#include "protocol/gbk.h"

namespace sanguo {
namespace {

using N = Notation;
using D = Direction;
using F = FieldSpec;

using Fd = Field;
using Dm = Domain;

// Field lists, one per message layout.
constexpr F kNone[] = {{N::T, Fd::text}};  // never walked: the spans below take zero of it
constexpr F kLogin[] = {{N::K2, Fd::kind}, {N::S10, Fd::title}, {N::S10, Fd::version}, {N::T, Fd::diskId}};
constexpr F kNickname[] = {{N::T, Fd::nickname}};
constexpr F kContinuedLogin[] = {
    {N::S10, Fd::nickname}, {N::S10, Fd::password}, {N::N6, Fd::playerNumber, Dm::Player, true}};
constexpr F kRefusal[] = {{N::N6, Fd::playerNumber, Dm::Player}, {N::T, Fd::challenger}};
constexpr F kPage[] = {{N::I, Fd::page}};
constexpr F kEnvelope[] = {
    {N::N6, Fd::sender, Dm::Player}, {N::N6, Fd::addressee, Dm::Player}, {N::K2, Fd::subCode}, {N::T, Fd::data}};
constexpr F kRecruit[] = {{N::N3, Fd::recruiter, Dm::Roster}, {N::N8, Fd::gold}, {N::I, Fd::rankSum}};
constexpr F kSetPassword[] = {{N::N6, Fd::playerNumber, Dm::Player}, {N::T, Fd::password}};
constexpr F kEngagementReport[] = {{N::N6, Fd::playerNumber, Dm::Player}, {N::N3, Fd::general, Dm::Roster},
                                   {N::N3, Fd::stamina}, {N::N5, Fd::troops}, {N::N8, Fd::gold}, {N::N8, Fd::score}};
constexpr F kCampUpdate[] = {{N::N6, Fd::playerNumber, Dm::Player}, {N::N3, Fd::general, Dm::Roster},
                             {N::N3, Fd::stamina}, {N::N5, Fd::troops}, {N::N8, Fd::gold}};
constexpr F kModeReport[] = {{N::N6, Fd::playerNumber, Dm::Player}, {N::I, Fd::mode, Dm::Mode}};
constexpr F kTwoPlayers[] = {{N::N6, Fd::playerNumber, Dm::Player}, {N::N6, Fd::opponent, Dm::PlayerOrNone}};
constexpr F kText[] = {{N::T, Fd::text}};
constexpr F kResult[] = {{N::I, Fd::result, Dm::Result}};
constexpr F kMode[] = {{N::I, Fd::mode, Dm::Mode}};
constexpr F kGeneral[] = {{N::I, Fd::general, Dm::Roster}};
constexpr F kPlayerNumber[] = {{N::I, Fd::playerNumber, Dm::Player}};
constexpr F kNotice[] = {{N::I, Fd::notice, Dm::Notice}};
constexpr F kGold[] = {{N::I, Fd::gold}};
constexpr F kPlayerList[] = {
    {N::T, Fd::nickname}, {N::TAB, Fd::tab}, {N::I, Fd::playerNumber, Dm::Player}, {N::TAB, Fd::tab}};
constexpr F kBattleStarts[] = {{N::N6, Fd::opponent, Dm::Player}, {N::T, Fd::nickname}};
constexpr F kContinuedGame[] = {{N::N8, Fd::gold},    {N::N8, Fd::score},  {N::N3, Fd::general, Dm::Roster},
                                {N::N3, Fd::stamina}, {N::N5, Fd::troops}, {N::TAB, Fd::tab}};
constexpr F kForwarded[] = {{N::N6, Fd::sender, Dm::Player}, {N::K2, Fd::subCode}, {N::T, Fd::data}};
constexpr F kTaunt[] = {{N::N3, Fd::general, Dm::Roster}, {N::N1, Fd::taunt, Dm::Taunt}};
constexpr F kSound[] = {{N::T, Fd::sound}};
constexpr F kSkillChoice[] = {{N::N1, Fd::tableKind, Dm::TableKind}, {N::N3, Fd::skill, Dm::Skill}, {N::I, Fd::attack}};

template <size_t K>
constexpr std::span<const F> fl(const F (&a)[K]) {
    return {a, K};
}
constexpr std::span<const F> none() { return std::span<const F>(kNone, std::size_t{0}); }

// id, direction, code, variant, whole variant, variant offset, fields, repeat from
constexpr std::array<MessageSpec, 40> kTable = {{
    // client to server
    {MessageId::Login, D::ToServer, "01", "", false, 0, fl(kLogin), -1},
    {MessageId::Registration, D::ToServer, "15", "", false, 0, fl(kNickname), -1},
    {MessageId::ContinuedLogin, D::ToServer, "22", "", false, 0, fl(kContinuedLogin), -1},
    {MessageId::PlayerListRequest, D::ToServer, "14", "list", true, 0, none(), -1},
    {MessageId::ChallengeRefusal, D::ToServer, "14", "11", false, 0, fl(kRefusal), -1},
    {MessageId::NewsPageRequest, D::ToServer, "14", "12", false, 0, fl(kPage), -1},
    {MessageId::Challenge, D::ToServer, "16", "", false, 0, fl(kNickname), -1},
    {MessageId::Acceptance, D::ToServer, "18", "", false, 0, fl(kNickname), -1},
    {MessageId::RelayEnvelope, D::ToServer, "19", "", false, 0, fl(kEnvelope), -1},
    {MessageId::Recruit, D::ToServer, "20", "", false, 0, fl(kRecruit), -1},
    {MessageId::SetPassword, D::ToServer, "21", "01", false, 6, fl(kSetPassword), -1},
    {MessageId::EngagementReport, D::ToServer, "21", "02", false, 6, fl(kEngagementReport), -1},
    {MessageId::CampUpdate, D::ToServer, "21", "03", false, 6, fl(kCampUpdate), -1},
    {MessageId::ModeReport, D::ToServer, "21", "04", false, 6, fl(kModeReport), -1},
    {MessageId::Quit, D::ToServer, "24", "", false, 0, fl(kTwoPlayers), -1},
    {MessageId::Timeout, D::ToServer, "25", "", false, 0, fl(kTwoPlayers), -1},
    // server to client
    {MessageId::Greeting, D::ToClient, "01", "", false, 0, none(), -1},
    {MessageId::Error, D::ToClient, "00", "", false, 0, fl(kText), -1},
    {MessageId::Info, D::ToClient, "11", "", false, 0, fl(kText), -1},
    {MessageId::NicknameTaken, D::ToClient, "12", "name", true, 0, none(), -1},
    {MessageId::OpponentGone, D::ToClient, "12", "off", true, 0, none(), -1},
    {MessageId::EngagementConfirmed, D::ToClient, "12", "01", false, 0, fl(kResult), -1},
    {MessageId::TargetBusy, D::ToClient, "12", "02", false, 0, fl(kMode), -1},
    {MessageId::PlayerList, D::ToClient, "13", "", false, 0, fl(kPlayerList), 0},
    {MessageId::ChallengeForwarded, D::ToClient, "16", "", false, 0, fl(kNickname), -1},
    {MessageId::GeneralJoins, D::ToClient, "17", "03", false, 0, fl(kGeneral), -1},
    {MessageId::LoginAccepted, D::ToClient, "17", "04", false, 0, fl(kPlayerNumber), -1},
    {MessageId::BattleStarts, D::ToClient, "17", "05", false, 0, fl(kBattleStarts), -1},
    {MessageId::ContinuedGame, D::ToClient, "17", "06", false, 0, fl(kContinuedGame), 2},
    {MessageId::RelayForwarded, D::ToClient, "19", "", false, 0, fl(kForwarded), -1},
    {MessageId::Notice, D::ToClient, "26", "", false, 0, fl(kNotice), -1},
    // relay sub-messages: the variant is the sub-code
    {MessageId::RecordRequest, D::Relay, "19", "01", true, 0, none(), -1},
    {MessageId::Taunt, D::Relay, "19", "02", false, 0, fl(kTaunt), -1},
    {MessageId::PlaySound, D::Relay, "19", "03", false, 0, fl(kSound), -1},
    {MessageId::RecordText, D::Relay, "19", "04", false, 0, fl(kText), -1},
    {MessageId::Dispatch, D::Relay, "19", "06", false, 0, fl(kGeneral), -1},
    {MessageId::SkillChoice, D::Relay, "19", "07", false, 0, fl(kSkillChoice), -1},
    {MessageId::EngagementResult, D::Relay, "19", "08", false, 0, fl(kResult), -1},
    {MessageId::Retreat, D::Relay, "19", "09", false, 0, fl(kGold), -1},
    {MessageId::CardRequest, D::Relay, "19", "10", true, 0, none(), -1},
}};

void appendField(std::string& out, const FieldSpec& f, const FieldValue& v) {
    switch (f.notation) {
        case N::N1: case N::N3: case N::N5: case N::N6: case N::N8:
            out += padNumber(v.number, notationWidth(f.notation));
            break;
        case N::I: out += fieldI(v.number); break;
        case N::S10: out += toGbkLossy(padText(v.text, 10)); break;
        case N::K2: case N::T: out += toGbkLossy(v.text); break;
        case N::TAB: out += '\t'; break;
    }
}

// Lays the fields of `spec` out after the code (and the variant at its offset).
std::string buildBody(const MessageSpec& spec, const std::vector<FieldValue>& values) {
    std::string body;
    bool variantDone = spec.variant.empty();
    auto placeVariant = [&] {
        if (!variantDone && static_cast<int>(body.size()) >= spec.variantOffset) {
            body += spec.variant;
            variantDone = true;
        }
    };
    placeVariant();
    const FieldValue empty;
    size_t next = 0;
    auto emit = [&](const FieldSpec& f) {
        // TAB fields take no value of their own
        if (f.notation == N::TAB) {
            appendField(body, f, empty);
        } else {
            appendField(body, f, next < values.size() ? values[next] : empty);
            ++next;
        }
        placeVariant();
    };
    size_t fixedEnd = spec.repeatFrom < 0 ? spec.fields.size() : static_cast<size_t>(spec.repeatFrom);
    for (size_t i = 0; i < fixedEnd; ++i) emit(spec.fields[i]);
    if (spec.repeatFrom >= 0) {
        while (next < values.size())
            for (size_t i = fixedEnd; i < spec.fields.size(); ++i) emit(spec.fields[i]);
    }
    if (!variantDone) body += spec.variant;
    return body;
}

// The end of a T or I field: the next TAB when a TAB field follows it, else the end.
size_t openFieldEnd(std::string_view body, size_t pos, bool tabFollows) {
    if (!tabFollows) return body.size();
    size_t tab = body.find('\t', pos);
    return tab == std::string_view::npos ? body.size() : tab;
}

FieldValue readField(Notation n, std::string_view bytes) {
    FieldValue v;
    v.text = fromGbkLossy(bytes);
    v.number = n == N::TAB ? 0 : readNumber(bytes);
    return v;
}

// Walks the fields of `spec` over `body` (the message after its code, variant bytes included at
// their offset) and hands each field with its bytes to `take`, in table order.
template <class Take>
void walkFields(const MessageSpec& spec, std::string_view body, Take&& take) {
    // The variant bytes are not a field: cut them out of the body first.
    std::string withoutVariant;
    if (!spec.variant.empty() && !spec.wholeVariant) {
        size_t at = static_cast<size_t>(spec.variantOffset);
        if (at == 0) {
            body = body.size() > spec.variant.size() ? body.substr(spec.variant.size()) : std::string_view{};
        } else {
            withoutVariant.assign(body.substr(0, std::min(at, body.size())));
            if (body.size() > at + spec.variant.size()) withoutVariant.append(body.substr(at + spec.variant.size()));
            body = withoutVariant;
        }
    } else if (spec.wholeVariant) {
        body = {};
    }
    size_t pos = 0;
    size_t end = body.size();
    auto walk = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const FieldSpec& f = spec.fields[i];
            if (f.fromEnd) continue;
            int width = notationWidth(f.notation);
            size_t stop;
            if (f.notation == N::TAB) {
                stop = std::min(pos + 1, end);
                pos = stop;
                continue;
            }
            if (width > 0) {
                stop = std::min(pos + width, end);
            } else {
                bool tabFollows = i + 1 < spec.fields.size() && spec.fields[i + 1].notation == N::TAB;
                stop = std::min(openFieldEnd(body, pos, tabFollows), end);
            }
            take(f, body.substr(pos, stop - pos));
            pos = stop;
        }
    };
    // A field taken from the end of the message is cut off first.
    for (const FieldSpec& f : spec.fields) {
        if (!f.fromEnd) continue;
        size_t width = static_cast<size_t>(notationWidth(f.notation));
        size_t start = body.size() > width ? body.size() - width : 0;
        walk(0, spec.fields.size());
        take(f, body.substr(start));
        return;
    }
    size_t fixedEnd = spec.repeatFrom < 0 ? spec.fields.size() : static_cast<size_t>(spec.repeatFrom);
    walk(0, fixedEnd);
    if (spec.repeatFrom >= 0)
        while (pos < end) walk(fixedEnd, spec.fields.size());
}

ParsedMessage splitBody(const MessageSpec& spec, std::string_view body) {
    ParsedMessage out;
    out.spec = &spec;
    out.fields.reserve(spec.fields.size());
    out.layout.reserve(spec.fields.size());
    walkFields(spec, body, [&](const FieldSpec& f, std::string_view bytes) {
        out.fields.push_back(readField(f.notation, bytes));
        out.layout.push_back(&f);
    });
    return out;
}

bool isNumber(Notation n) { return n != N::S10 && n != N::K2 && n != N::T && n != N::TAB; }

// The numbers of `body` read by the fields of `spec`; empty when they do not fit.
std::optional<MessageNumbers> numbersOfBody(const MessageSpec& spec, std::string_view body) {
    MessageNumbers out;
    out.spec = &spec;
    bool fits = spec.repeatFrom < 0;
    walkFields(spec, body, [&](const FieldSpec& f, std::string_view bytes) {
        if (out.count == MessageNumbers::kMaxFields) {
            fits = false;
            return;
        }
        out.layout[out.count] = &f;
        out.values[out.count] = isNumber(f.notation) ? readNumber(bytes) : 0;
        ++out.count;
    });
    if (!fits) return std::nullopt;
    return out;
}

// The two ways a variant picks its message out of the rest after the code: it is the whole rest,
// or it stands in the rest at its offset.
bool wholeVariantIs(const MessageSpec& s, std::string_view rest) { return s.wholeVariant && rest == s.variant; }
bool variantStarts(const MessageSpec& s, std::string_view rest) {
    const size_t at = static_cast<size_t>(s.variantOffset);
    return !s.wholeVariant && rest.size() >= at + s.variant.size() && rest.substr(at, s.variant.size()) == s.variant;
}

// Finds the message of `direction` with this code whose variant matches `rest`: the one whose
// whole variant is `rest`, else the last in the table whose variant starts `rest` at its offset,
// else the last without a variant.
const MessageSpec* identify(Direction direction, std::string_view code, std::string_view rest) {
    if (code.size() != 2) return nullptr;
    const MessageSpec* prefixed = nullptr;
    const MessageSpec* plain = nullptr;
    for (const MessageSpec& s : kTable) {
        if (s.direction != direction || s.code[0] != code[0] || s.code[1] != code[1]) continue;
        if (s.variant.empty()) {
            plain = &s;
        } else if (wholeVariantIs(s, rest)) {
            return &s;
        } else if (variantStarts(s, rest)) {
            prefixed = &s;
        }
    }
    return prefixed ? prefixed : plain;
}

// The two decimal digits at the start of `bytes` as a number, or -1.
int twoDigits(std::string_view bytes) {
    if (bytes.size() < 2 || bytes[0] < '0' || bytes[0] > '9' || bytes[1] < '0' || bytes[1] > '9') return -1;
    return (bytes[0] - '0') * 10 + (bytes[1] - '0');
}

// The relayed sub-message `payload` names: the same answer as identify(Relay, "19", payload), found
// at once by its two-digit sub-code, for the server reads one with every battle message.
const MessageSpec* identifyRelay(std::string_view payload) {
    static const auto bySubCode = [] {
        std::array<const MessageSpec*, 100> a{};
        for (const MessageSpec& s : kTable)
            if (s.direction == D::Relay && s.variant.size() == 2 && twoDigits(s.variant) >= 0 && s.variantOffset == 0)
                a[static_cast<size_t>(twoDigits(s.variant))] = &s;
        return a;
    }();
    const int subCode = twoDigits(payload);
    const MessageSpec* s = subCode < 0 ? nullptr : bySubCode[static_cast<size_t>(subCode)];
    if (s && (wholeVariantIs(*s, payload) || variantStarts(*s, payload))) return s;
    return identify(D::Relay, "19", payload);
}

// A message to the server: the same answer as identify(ToServer, code, rest), with the relay's
// envelope ("19", the server's most frequent read) found at once when it is the only message of
// its code.
const MessageSpec* identifyToServer(std::string_view code, std::string_view rest) {
    static const MessageSpec* const envelope = [] {
        const MessageSpec* only = nullptr;
        for (const MessageSpec& s : kTable) {
            if (s.direction != D::ToServer || s.code != "19") continue;
            if (only) return static_cast<const MessageSpec*>(nullptr);
            only = &s;
        }
        return only;
    }();
    if (envelope && code == "19") return envelope;
    return identify(D::ToServer, code, rest);
}

}  // namespace

std::span<const MessageSpec> messageTable() { return kTable; }

const MessageSpec& messageSpec(MessageId id) { return kTable[static_cast<size_t>(id)]; }

int notationWidth(Notation n) {
    switch (n) {
        case N::N1: return 1;
        case N::N3: return 3;
        case N::N5: return 5;
        case N::N6: return 6;
        case N::N8: return 8;
        case N::S10: return 10;
        case N::K2: return 2;
        case N::TAB: return 1;
        case N::I: case N::T: return 0;
    }
    return 0;
}

const FieldValue* ParsedMessage::find(Field f, size_t item) const {
    for (size_t i = 0; i < layout.size(); ++i) {
        if (layout[i]->name != f) continue;
        if (item == 0) return &fields[i];
        --item;
    }
    return nullptr;
}

std::int64_t ParsedMessage::number(Field f, size_t item) const {
    const FieldValue* v = find(f, item);
    return v ? v->number : 0;
}

const std::string& ParsedMessage::text(Field f, size_t item) const {
    static const std::string empty;
    const FieldValue* v = find(f, item);
    return v ? v->text : empty;
}

size_t ParsedMessage::items() const {
    if (spec->repeatFrom < 0 || layout.empty()) return 0;
    const FieldSpec* first = &spec->fields[static_cast<size_t>(spec->repeatFrom)];
    while (first->notation == N::TAB) ++first;
    size_t n = 0;
    for (const FieldSpec* f : layout) n += f == first;
    return n;
}

namespace {

// The first field whose number lies outside its domain; `numberAt(i)` is the number of field i.
template <class NumberAt>
std::optional<Field> firstOutOfDomain(std::span<const FieldSpec* const> layout, NumberAt numberAt,
                                      std::int64_t kind, const DomainLimits& limits) {
    for (size_t i = 0; i < layout.size(); ++i) {
        const std::int64_t v = numberAt(i);
        bool ok = true;
        switch (layout[i]->domain) {
            case Dm::Free: break;
            case Dm::Player: ok = v >= 1 && v <= limits.players; break;
            case Dm::PlayerOrNone: ok = v >= 0 && v <= limits.players; break;
            case Dm::Roster: ok = v >= 1 && v <= limits.generals; break;
            case Dm::Result: ok = v >= -limits.generals && v <= limits.generals; break;
            case Dm::TableKind: ok = v == 1 || v == 2; break;
            case Dm::Skill: ok = v >= 1 && v <= (kind == 2 ? limits.specialSkills : limits.skills); break;
            case Dm::Notice: ok = v >= 1 && v <= limits.notices; break;
            case Dm::Mode: ok = v >= 0 && v <= 3; break;
            case Dm::Taunt: ok = v >= 0 && v <= 9; break;
        }
        if (!ok) return layout[i]->name;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Field> outOfDomain(const ParsedMessage& m, const DomainLimits& limits) {
    return firstOutOfDomain(m.layout, [&m](size_t i) { return m.fields[i].number; }, m.number(Field::tableKind),
                            limits);
}

std::optional<Field> outOfDomain(const MessageNumbers& m, const DomainLimits& limits) {
    return firstOutOfDomain(std::span<const FieldSpec* const>(m.layout.data(), m.count),
                            [&m](size_t i) { return m.values[i]; }, m.number(Field::tableKind), limits);
}

std::int64_t MessageNumbers::number(Field f) const {
    for (size_t i = 0; i < count; ++i)
        if (layout[i]->name == f) return values[i];
    return 0;
}

std::string_view fieldName(Field f) {
    static constexpr std::string_view names[] = {
        "kind", "title", "version", "diskId", "nickname", "password", "playerNumber", "challenger", "page",
        "sender", "addressee", "subCode", "data", "recruiter", "gold", "rankSum", "general", "stamina", "troops",
        "score", "mode", "opponent", "text", "result", "notice", "taunt", "sound", "tableKind", "skill", "attack",
        "tab"};
    static_assert(std::size(names) == static_cast<size_t>(Field::tab) + 1);
    return names[static_cast<size_t>(f)];
}

std::string buildMessage(MessageId id, const std::vector<FieldValue>& values) {
    const MessageSpec& spec = messageSpec(id);
    if (spec.direction == D::Relay) return buildBody(spec, values);  // sub-code + data
    return std::string(spec.code) + buildBody(spec, values);
}

std::string buildMessage(MessageId id, std::initializer_list<FieldValue> values) {
    return buildMessage(id, std::vector<FieldValue>(values));
}

std::string buildRelay(MessageId sub, int sender, int addressee, const std::vector<FieldValue>& data) {
    return "19" + fieldN6(sender) + fieldN6(addressee) + buildMessage(sub, data);
}

std::string buildRecordReply(int sender, std::string_view requesterField, std::string_view textUtf8) {
    return "19" + fieldN6(sender) + std::string(requesterField) + buildMessage(MessageId::RecordText, {textUtf8});
}

std::string forwardRelay(std::string_view senderField, std::string_view payload) {
    std::string out;
    forwardRelay(out, senderField, payload);
    return out;
}

void forwardRelay(std::string& out, std::string_view senderField, std::string_view payload) {
    out.clear();
    out.reserve(2 + senderField.size() + payload.size());
    out += "19";
    out += senderField;
    out += payload;
}

ServerSplit splitAtServer(std::string_view message) {
    ServerSplit s;
    s.code = message.substr(0, 2);
    s.R = message.size() > 2 ? message.substr(2) : std::string_view{};
    s.A = s.R.substr(0, 6);
    s.B = s.R.size() > 6 ? s.R.substr(6, 6) : std::string_view{};
    s.P = s.R.size() > 12 ? s.R.substr(12) : std::string_view{};
    return s;
}

ClientSplit splitAtClient(std::string_view message) {
    ClientSplit s;
    s.code = message.substr(0, 2);
    s.S = message.size() > 2 ? message.substr(2) : std::string_view{};
    if (s.code == "19") {
        s.sender = s.S.substr(0, 6);
        s.payload = s.S.size() > 6 ? s.S.substr(6) : std::string_view{};
    }
    return s;
}

std::optional<ParsedMessage> parseToServer(std::string_view message) {
    ServerSplit s = splitAtServer(message);
    if (s.code.size() < 2) return std::nullopt;
    const MessageSpec* spec = identifyToServer(s.code, s.R);
    if (!spec) return std::nullopt;
    return splitBody(*spec, s.R);
}

std::optional<ParsedMessage> parseToClient(std::string_view message) {
    ClientSplit s = splitAtClient(message);
    if (s.code.size() < 2) return std::nullopt;
    const MessageSpec* spec = identify(D::ToClient, s.code, s.S);
    if (!spec) return std::nullopt;
    return splitBody(*spec, s.S);
}

std::optional<ParsedMessage> parseRelay(std::string_view payload) {
    const MessageSpec* spec = identifyRelay(payload);
    if (!spec) return std::nullopt;
    return splitBody(*spec, payload);
}

std::optional<MessageNumbers> readNumbersToServer(std::string_view message) {
    ServerSplit s = splitAtServer(message);
    if (s.code.size() < 2) return std::nullopt;
    const MessageSpec* spec = identifyToServer(s.code, s.R);
    if (!spec) return std::nullopt;
    return numbersOfBody(*spec, s.R);
}

std::optional<MessageNumbers> readRelayNumbers(std::string_view payload) {
    const MessageSpec* spec = identifyRelay(payload);
    if (!spec) return std::nullopt;
    return numbersOfBody(*spec, payload);
}

}  // namespace sanguo
