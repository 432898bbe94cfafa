#include "client/question_queue.h"

namespace sanguo::client {

namespace {

bool isInput(QuestionKind kind) {
    return kind == QuestionKind::inputText || kind == QuestionKind::inputMasked || kind == QuestionKind::inputInteger;
}

}  // namespace

void QuestionQueue::ask(const Question& question) { add(Waiting{question, {}}, false); }

int QuestionQueue::askOwn(Question question, AnswerTo onAnswer, bool next) {
    question.id = nextOwnId_++;
    const int id = question.id;
    add(Waiting{std::move(question), std::move(onAnswer)}, next);
    return id;
}

void QuestionQueue::add(Waiting waiting, bool next) {
    const auto at = next ? waiting_.begin() + (showing_ ? 1 : 0) : waiting_.end();
    const Question& question = waiting_.insert(at, std::move(waiting))->question;
    view_.queued(question);
    showNext();
}

void QuestionQueue::answer(Button button, std::string text) {
    if (!showing_) return;
    Waiting answered = std::move(waiting_.front());
    waiting_.pop_front();
    showing_ = false;
    const QuestionKind kind = answered.question.kind;
    if (!isInput(kind)) text.clear();
    const Answer a{answered.question.id, answeredButton(kind, button), std::move(text)};
    if (answered.onAnswer)
        answered.onAnswer(a);
    else if (game_)
        game_(a);
    showNext();
}

Button QuestionQueue::answeredButton(QuestionKind kind, Button closedWith) {
    return kind == QuestionKind::messageOk ? Button::ok : closedWith;
}

void QuestionQueue::clear() {
    waiting_.clear();
    showing_ = false;
}

void QuestionQueue::showNext() {
    if (showing_ || waiting_.empty()) return;
    showing_ = true;
    view_.showQuestion(waiting_.front().question);
}

}  // namespace sanguo::client
