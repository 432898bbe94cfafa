// The questions put to the player: one shown at a time, in turn; the rule of
// the OK-only box; each answer to whoever asked, a forgotten one refused.
#include "client/question_queue.h"

#include <gtest/gtest.h>

#include "../fakes/player_ports.h"

namespace sanguo::client {
namespace {

using testing::ClientHarness;

struct RecordingView : QuestionView {
    std::vector<int> shown;  // the ids, in the order they were shown
    void showQuestion(const Question& q) override { shown.push_back(q.id); }
};

Question question(int id, QuestionKind kind = QuestionKind::messageOkCancel) {
    Question q;
    q.id = id;
    q.kind = kind;
    return q;
}

TEST(QuestionQueue, ShowsOneAtATimeInTurnAndTheFrontEndsNextRightAfterTheOpenOne) {
    RecordingView view;
    QuestionQueue queue{view};
    std::vector<int> toGame, toFrontEnd;
    queue.answerGameTo([&](const Answer& a) { toGame.push_back(a.id); });
    queue.ask(question(1));
    queue.ask(question(2));
    const int own = queue.askOwn(question(0), [&](const Answer& a) { toFrontEnd.push_back(a.id); }, true);
    EXPECT_EQ(view.shown, std::vector<int>{1});
    ASSERT_NE(queue.open(), nullptr);
    EXPECT_EQ(queue.size(), 3u);

    queue.answer(Button::ok);
    EXPECT_EQ(view.shown, (std::vector<int>{1, own}));
    queue.answer(Button::cancel);
    queue.answer(Button::ok);
    EXPECT_EQ(view.shown, (std::vector<int>{1, own, 2}));
    EXPECT_EQ(toGame, (std::vector<int>{1, 2}));
    EXPECT_EQ(toFrontEnd, std::vector<int>{own});
    EXPECT_EQ(queue.open(), nullptr);
    queue.answer(Button::ok);  // nothing open: nothing answered
    EXPECT_EQ(toGame.size(), 2u);
}

TEST(QuestionQueue, AnOkOnlyBoxClosedAnyOtherWayAnswersOkAndAMessageBoxCarriesNoText) {
    const struct {
        QuestionKind kind;
        Button closedWith;
        Button answered;
        const char* text;
    } cases[] = {
        {QuestionKind::messageOk, Button::cancel, Button::ok, ""},
        {QuestionKind::messageOkCancel, Button::cancel, Button::cancel, ""},
        {QuestionKind::messageOkCancel, Button::ok, Button::ok, ""},
        {QuestionKind::messageYesNoCancel, Button::no, Button::no, ""},
        {QuestionKind::inputText, Button::ok, Button::ok, "typed"},
        {QuestionKind::inputMasked, Button::cancel, Button::cancel, "typed"},
    };
    for (const auto& c : cases) {
        RecordingView view;
        QuestionQueue queue{view};
        Answer got;
        queue.answerGameTo([&](const Answer& a) { got = a; });
        queue.ask(question(9, c.kind));
        queue.answer(c.closedWith, "typed");
        EXPECT_EQ(got.id, 9);
        EXPECT_EQ(got.button, c.answered) << static_cast<int>(c.kind);
        EXPECT_EQ(got.text, c.text) << static_cast<int>(c.kind);
    }
}

// A newer challenge replaces the one still waiting: the older box is still
// shown in its turn, and its answer is refused; the newer one is answered.
TEST(QuestionQueue, TheAnswerToAQuestionTheGameForgotIsRefused) {
    RecordingView view;
    QuestionQueue queue{view};
    ClientHarness h;
    GameClient client{ClientPorts{h.display, queue, h.link, h.clock, h.settings, h.system, h.sound, h.music, h.random}};
    queue.answerGameTo([&](const Answer& a) { client.onAnswer(a); });
    client.onStart();
    client.onMessage(toGbkLossy("16张飞"));
    client.onMessage(toGbkLossy("16关羽"));
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(queue.open()->topic, Topic::challenge);
    EXPECT_EQ(client.challenger(), "关羽");

    queue.answer(Button::ok);
    EXPECT_EQ(h.sound.played.back(), "ban");
    EXPECT_TRUE(h.link.sent.empty());
    ASSERT_EQ(view.shown.size(), 2u);
    queue.answer(Button::ok);
    EXPECT_EQ(h.link.sent, std::vector<std::string>{"18关羽"});
    EXPECT_EQ(client.challenger(), "");
}

}  // namespace
}  // namespace sanguo::client
