#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "protocol/fields.h"
#include "protocol/gbk.h"
#include "protocol/messages.h"

using namespace sanguo;

namespace {

std::string gbk(std::string_view utf8) { return toGbk(utf8).value(); }

// A plausible value for every field of a message, numbers distinct per field.
std::vector<FieldValue> sampleValues(const MessageSpec& spec, int items) {
    std::vector<FieldValue> values;
    auto add = [&](const FieldSpec& f, int k) {
        switch (f.notation) {
            case Notation::TAB: break;
            case Notation::S10: values.emplace_back(k % 2 ? "关羽" : "ab"); break;
            case Notation::K2: values.emplace_back("02"); break;
            case Notation::T: values.emplace_back(k % 2 ? "诸葛亮" : "x y"); break;
            case Notation::N1: values.emplace_back(k % 10); break;
            case Notation::I: values.emplace_back(-(k + 10)); break;
            default: values.emplace_back(k + 7); break;
        }
    };
    size_t fixed = spec.repeatFrom < 0 ? spec.fields.size() : size_t(spec.repeatFrom);
    for (size_t i = 0; i < fixed; ++i) add(spec.fields[i], int(i));
    for (int item = 0; spec.repeatFrom >= 0 && item < items; ++item)
        for (size_t i = fixed; i < spec.fields.size(); ++i) add(spec.fields[i], int(i) + item * 3);
    return values;
}

std::optional<ParsedMessage> parseAny(const MessageSpec& spec, const std::string& text) {
    switch (spec.direction) {
        case Direction::ToServer: return parseToServer(text);
        case Direction::ToClient: return parseToClient(text);
        case Direction::Relay: return parseRelay(text);
    }
    return std::nullopt;
}

}  // namespace

TEST(MessageTable, EveryEntrySitsAtItsIdAndIsUniqueWithinItsDirection) {
    std::set<std::tuple<Direction, std::string_view, std::string_view>> seen;
    for (const MessageSpec& spec : messageTable()) {
        EXPECT_EQ(&messageSpec(spec.id), &spec);
        EXPECT_EQ(spec.code.size(), 2u);
        EXPECT_TRUE(spec.code.find_first_not_of("0123456789") == std::string_view::npos) << spec.code;
        EXPECT_TRUE(seen.insert({spec.direction, spec.code, spec.variant}).second) << spec.code << spec.variant;
        // a relayed sub-message is told by its two-digit sub-code alone
        if (spec.direction == Direction::Relay) {
            EXPECT_TRUE(spec.variant.size() == 2 && spec.variantOffset == 0 &&
                        spec.variant.find_first_not_of("0123456789") == std::string_view::npos)
                << spec.variant;
        }
    }
}

// Walks the table: every message built from sample values parses back to the same message and
// the same values, with zero, one and two items of a repeated group.
TEST(MessageTable, EveryMessageRoundTrips) {
    for (const MessageSpec& spec : messageTable()) {
        for (int items : {0, 1, 2}) {
            if (items > 0 && spec.repeatFrom < 0) continue;
            auto values = sampleValues(spec, items);
            std::string wire = buildMessage(spec.id, values);
            auto parsed = parseAny(spec, wire);
            ASSERT_TRUE(parsed) << wire;
            EXPECT_EQ(parsed->id(), spec.id) << wire;
            ASSERT_EQ(parsed->fields.size(), values.size()) << wire;
            for (size_t i = 0; i < values.size(); ++i) {
                if (!values[i].text.empty()) {
                    std::string got = parsed->fields[i].text;
                    // S10 comes back padded: compare on the padded form
                    EXPECT_EQ(fieldS10(got), fieldS10(values[i].text)) << wire << " field " << i;
                    EXPECT_EQ(got.find_first_not_of(' ') == std::string::npos ? got : got.substr(got.find_first_not_of(' ')),
                              values[i].text)
                        << wire;
                } else {
                    EXPECT_EQ(parsed->fields[i].number, values[i].number) << wire << " field " << i;
                }
            }
        }
    }
}

// Every message of the table spelled out by hand as it travels: built from its values it gives
// exactly these bytes, and read back it gives the same message and values. A message that has
// no row here fails the test.
TEST(MessageTable, EveryMessageHasItsBytesOnTheWire) {
    using M = MessageId;
    struct Case {
        MessageId id;
        std::vector<FieldValue> values;
        std::string wire;
    };
    const std::vector<Case> cases = {
        {M::Login, {"01", "三国Zorv", "(V1.32", "disk"}, "0101" + gbk("  三国Zorv") + "    (V1.32disk"},
        {M::Registration, {"曹操"}, "15" + gbk("曹操")},
        {M::ContinuedLogin, {"曹操孙权刘", "pw", 3}, "22" + gbk("曹操孙权刘") + "        pw     3"},
        {M::PlayerListRequest, {}, "14list"},
        {M::ChallengeRefusal, {5, "ab"}, "1411     5ab"},
        {M::NewsPageRequest, {-3}, "1412-3"},
        {M::Challenge, {"ab"}, "16ab"},
        {M::Acceptance, {"关羽"}, "18" + gbk("关羽")},
        {M::RelayEnvelope, {3, 4, "07", "2  5120"}, "19     3     4072  5120"},
        {M::Recruit, {12, 480, 95}, "20 12     48095"},
        {M::SetPassword, {4, "pw"}, "21     401pw"},
        {M::EngagementReport, {4, 57, 80, 1200, 600, 30}, "21     402 57 80 1200     600      30"},
        {M::CampUpdate, {4, 57, 80, 1200, 600}, "21     403 57 80 1200     600"},
        {M::ModeReport, {4, 2}, "21     4042"},
        {M::Quit, {4, 7}, "24     4     7"},
        {M::Timeout, {4, 7}, "25     4     7"},
        {M::Greeting, {}, "01"},
        {M::Error, {"出错！"}, "00" + gbk("出错！")},
        {M::Info, {"ok"}, "11ok"},
        {M::NicknameTaken, {}, "12name"},
        {M::OpponentGone, {}, "12off"},
        {M::EngagementConfirmed, {-57}, "1201-57"},
        {M::TargetBusy, {2}, "12022"},
        {M::PlayerList, {"ab", 3, "关羽_免战", 12}, "13ab\t3\t" + gbk("关羽_免战") + "\t12\t"},
        {M::ChallengeForwarded, {"ab"}, "16ab"},
        {M::GeneralJoins, {7}, "17037"},
        {M::LoginAccepted, {42}, "170442"},
        {M::BattleStarts, {42, "关羽"}, "1705    42" + gbk("关羽")},
        {M::ContinuedGame, {500, 0, 57, 80, 1200}, "1706     500       0 57 80 1200\t"},
        {M::RelayForwarded, {3, "08", "-57"}, "19     308-57"},
        {M::Notice, {3}, "263"},
        {M::RecordRequest, {}, "01"},
        {M::Taunt, {57, 0}, "02 570"},
        {M::PlaySound, {"hit"}, "03hit"},
        {M::RecordText, {"战绩"}, "04" + gbk("战绩")},
        {M::Dispatch, {57}, "0657"},
        {M::SkillChoice, {2, 5, 120}, "072  5120"},
        {M::EngagementResult, {-57}, "08-57"},
        {M::Retreat, {450}, "09450"},
        {M::CardRequest, {}, "10"},
    };
    for (const MessageSpec& spec : messageTable()) {
        auto c = std::find_if(cases.begin(), cases.end(), [&](const Case& k) { return k.id == spec.id; });
        ASSERT_NE(c, cases.end()) << "no bytes spelled out for the message " << spec.code << spec.variant;
        EXPECT_EQ(buildMessage(c->id, c->values), c->wire);
        auto parsed = parseAny(spec, c->wire);
        ASSERT_TRUE(parsed) << c->wire;
        EXPECT_EQ(parsed->id(), spec.id) << c->wire;
        ASSERT_EQ(parsed->fields.size(), c->values.size()) << c->wire;
        for (size_t i = 0; i < c->values.size(); ++i) {
            if (c->values[i].text.empty())
                EXPECT_EQ(parsed->fields[i].number, c->values[i].number) << c->wire << " field " << i;
            else
                EXPECT_EQ(trimSpaces(parsed->fields[i].text), c->values[i].text) << c->wire << " field " << i;
        }
    }
}

TEST(MessageTable, RelayEnvelopesOnTheWire) {
    EXPECT_EQ(buildRelay(MessageId::SkillChoice, 3, 4, {1, 12, -30}), "19     3     4071 12-30");
    EXPECT_EQ(buildRelay(MessageId::RecordRequest, 3, 4), "19     3     401");
    EXPECT_EQ(buildRecordReply(4, "  3   ", "战绩"), "19     4  3   04" + gbk("战绩"));
    EXPECT_EQ(forwardRelay("  3   ", "08-57"), "19  3   08-57");
}

// One check of the numbers of every message: each domain at its edges.
TEST(MessageTable, NumbersOutsideTheirTablesAreFound) {
    DomainLimits limits;
    limits.players = 10;
    struct Case {
        std::optional<ParsedMessage> message;
        std::optional<Field> out;
    };
    const Case cases[] = {
        {parseToServer("21     402 57 80 1200     600      30"), std::nullopt},
        {parseToServer("21    1102 57 80 1200     600      30"), Field::playerNumber},
        {parseToServer("21     402402 80 1200     600      30"), Field::general},
        {parseToServer("21     4044"), Field::mode},
        {parseToServer("24     4     0"), std::nullopt},
        {parseToServer("24     4    11"), Field::opponent},
        {parseToClient("263"), std::nullopt},
        {parseToClient("266"), Field::notice},
        {parseToClient("1201-401"), std::nullopt},
        {parseToClient("1201-402"), Field::result},
        {parseToClient("17030"), Field::general},
        {parseRelay("072 66120"), std::nullopt},
        {parseRelay("072 67120"), Field::skill},
        {parseRelay("071 37120"), Field::skill},
        {parseRelay("073  1120"), Field::tableKind},
        {parseRelay("02 57x"), std::nullopt},  // a letter reads 0, the tenth taunt
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.message);
        EXPECT_EQ(outOfDomain(*c.message, limits), c.out) << c.message->spec->code << c.message->spec->variant;
    }
}

TEST(MessageSplit, ServerAndClientSplitByBytePosition) {
    ServerSplit s = splitAtServer("19     3     4072  5120");
    EXPECT_EQ(s.code, "19");
    EXPECT_EQ(s.A, "     3");
    EXPECT_EQ(s.B, "     4");
    EXPECT_EQ(s.P, "072  5120");
    ServerSplit shortOne = splitAtServer("2");
    EXPECT_EQ(shortOne.code, "2");
    EXPECT_TRUE(shortOne.A.empty() && shortOne.B.empty() && shortOne.P.empty());
    ClientSplit c = splitAtClient("19  3   08-57");
    EXPECT_EQ(c.sender, "  3   ");
    EXPECT_EQ(c.payload, "08-57");
}

TEST(MessageSplit, VariantsAndUnknownCodes) {
    EXPECT_FALSE(parseToServer("99abc"));
    EXPECT_FALSE(parseToServer("1\xB9" "abc"));  // a code is two digits
    EXPECT_FALSE(parseToServer("14listx"));  // "14list" is the whole rest
    EXPECT_FALSE(parseToServer("21     405"));
    EXPECT_FALSE(parseToServer(""));
    EXPECT_FALSE(parseRelay("01x"));  // a record request carries nothing
    EXPECT_FALSE(parseRelay("05"));
    EXPECT_EQ(parseRelay("10")->id(), MessageId::CardRequest);
    EXPECT_EQ(parseToClient("12name")->id(), MessageId::NicknameTaken);
    EXPECT_EQ(parseToClient("1201-57")->number(Field::result), -57);
    // the continued login's player number is the last six bytes, whatever comes before
    auto cont = parseToServer("22        ab        pw  x    12");
    ASSERT_TRUE(cont);
    EXPECT_EQ(cont->number(Field::playerNumber), 12);
    auto skill = parseRelay("072  5120");
    EXPECT_EQ(skill->number(Field::tableKind), 2);
    EXPECT_EQ(skill->number(Field::skill), 5);
    EXPECT_EQ(skill->number(Field::attack), 120);
}

TEST(MessageSplit, ShortMessagesAndBrokenBytesNeverFail) {
    auto login = parseToServer("01");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->text(Field::title), "");
    auto quit = parseToServer("24     7");
    EXPECT_EQ(quit->number(Field::playerNumber), 7);
    EXPECT_EQ(quit->number(Field::opponent), 0);
    // half a Chinese character at the end, and a byte GBK never uses
    auto challenge = parseToServer("16ab\xB9");
    EXPECT_EQ(challenge->text(Field::nickname), "ab?");
    auto bad = parseToServer(std::string("16\xFF\xFF", 4));
    EXPECT_EQ(bad->text(Field::nickname), "??");
    // text GBK cannot write goes out as "?", never half-converted
    EXPECT_EQ(buildMessage(MessageId::Info, {"ok\xF0\x9F\x98\x80!"}), "11ok?!");
}

// What the server reads of a relay, the numbers alone, is what the whole message gives: the same
// message (or none), the same numbers of the same numeric fields (its texts read 0) and the same
// verdict on their ranges, for messages whole, short, odd, broken or unknown.
TEST(MessageNumbers, ReadAsTheWholeMessage) {
    DomainLimits limits;
    limits.players = 10;
    auto same = [&](const std::optional<MessageNumbers>& numbers, const std::optional<ParsedMessage>& parsed,
                    const std::string& wire) {
        ASSERT_EQ(numbers.has_value(), parsed.has_value()) << wire;
        if (!parsed) return;
        EXPECT_EQ(numbers->id(), parsed->id()) << wire;
        ASSERT_EQ(numbers->count, parsed->fields.size()) << wire;
        for (size_t i = 0; i < numbers->count; ++i) {
            const FieldSpec& f = *parsed->layout[i];
            const bool text = f.notation == Notation::S10 || f.notation == Notation::K2 || f.notation == Notation::T ||
                              f.notation == Notation::TAB;
            EXPECT_EQ(numbers->layout[i], &f) << wire << " field " << i;
            EXPECT_EQ(numbers->values[i], text ? 0 : parsed->fields[i].number) << wire << " field " << i;
            EXPECT_EQ(numbers->number(f.name), text ? 0 : parsed->number(f.name)) << wire << " field " << i;
        }
        EXPECT_EQ(outOfDomain(*numbers, limits), outOfDomain(*parsed, limits)) << wire;
    };
    const std::vector<std::string> toServer = {
        "", "1", "19", "99abc", "14list", "14listx", "1411     5ab", "1412-3", "21     405", "21     4044",
        "21     401pw", "21     402 57 80 1200     600      30", "21    1102 57 80 1200     600      30",
        "22        ab        pw  x    12", "22x", "24     4    11", "24     7", "20 12     48095",
        "19     3     4072  5120", "19     3", "19    11     4" + gbk("战绩"), "19     3     408-402",
        "16ab\xB9", std::string("16\xFF\xFF", 4), "0101" + gbk("  三国Zorv") + "    (V1.32disk"};
    for (const std::string& wire : toServer) same(readNumbersToServer(wire), parseToServer(wire), wire);
    const std::vector<std::string> relayed = {
        "", "0", "01", "01x", "05", "10", "10x", "072  5120", "072 67120", "073  1120", "07", "08-57", "08-402",
        "09450", "02 57x", "02 5", "03hit", "04" + gbk("战绩"), "0657", "06  57.9", std::string("06\xB9", 3)};
    for (const std::string& wire : relayed) same(readRelayNumbers(wire), parseRelay(wire), wire);
    // Every message of these two directions fits, and none repeats a group of fields.
    for (const MessageSpec& spec : messageTable()) {
        if (spec.direction == Direction::ToClient) continue;
        EXPECT_LE(spec.fields.size(), MessageNumbers::kMaxFields) << spec.code << spec.variant;
        EXPECT_LT(spec.repeatFrom, 0) << spec.code << spec.variant;
    }
}
