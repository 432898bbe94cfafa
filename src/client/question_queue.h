#pragma once
// The questions put to the player, shown one at a time: the game's (the
// Dialogs port) and the front end's own (the window's welcome, the host's
// questions, the closing questions). A front end only shows the question it
// is given and hands back the button and the text; the queue applies the
// rules of the boxes and routes each answer to whoever asked.

#include <cstddef>
#include <deque>
#include <functional>

#include "ports/dialogs.h"

namespace sanguo::client {

// How a front end puts one question before the player: a box, a prompt on
// the terminal, a bot's turn to answer. The answer comes back through
// QuestionQueue::answer, never from inside showQuestion().
class QuestionView {
public:
    virtual ~QuestionView() = default;
    virtual void showQuestion(const Question& question) = 0;
    // A question joined the queue; it is shown later, or at once when none is open.
    virtual void queued(const Question&) {}
};

class QuestionQueue final : public Dialogs {
public:
    using AnswerTo = std::function<void(const Answer&)>;

    explicit QuestionQueue(QuestionView& view) : view_(view) {}
    QuestionQueue(const QuestionQueue&) = delete;
    QuestionQueue& operator=(const QuestionQueue&) = delete;

    // Where the answers to the game's questions go (GameClient::onAnswer).
    void answerGameTo(AnswerTo game) { game_ = std::move(game); }

    // A question of the game: shown after those waiting.
    void ask(const Question& question) override;
    // A question of the front end, given an id of its own; its answer goes to
    // onAnswer, not to the game. next: right after the open question, before
    // the others waiting. Returns the id.
    int askOwn(Question question, AnswerTo onAnswer, bool next = false);

    // The open question is answered: the next one is shown once whoever asked
    // has taken the answer. A box with only OK closed any other way answers OK;
    // a message box's answer carries no text. Nothing happens without an open question.
    void answer(Button button, std::string text = {});

    // The button a box of that kind answers when closed with this one: a box
    // with only OK answers OK however it is closed.
    static Button answeredButton(QuestionKind kind, Button closedWith);

    // The question being shown; null when none is open.
    const Question* open() const { return showing_ ? &waiting_.front().question : nullptr; }
    // The questions not answered yet, the open one included.
    std::size_t size() const { return waiting_.size(); }
    // Forgets every question, the open one too (a new session, the program closing).
    void clear();

private:
    struct Waiting {
        Question question;
        AnswerTo onAnswer;  // empty: the game's
    };
    void add(Waiting waiting, bool next);
    void showNext();

    QuestionView& view_;
    AnswerTo game_;
    std::deque<Waiting> waiting_;  // the front one is open while showing_
    bool showing_ = false;
    int nextOwnId_ = 1 << 24;  // far from the game's own ids
};

}  // namespace sanguo::client
