#pragma once
// 显示编辑框 as a screen reader meets it. Orca reads a text box one line at a
// time, reads it lazily (a text replaced a moment later is never heard), and
// stays silent when a text changes under the focus unless a key caused it;
// the game's texts are several lines long and many arrive with no key pressed
// (a round played by the clock, the opponent's move), two at once at times.
// So the box shows itself as a terminal, whose new text Orca speaks whole when
// it ends at the caret, and the box tells the screen reader its texts itself,
// one after another, each left in place long enough to be read (the pace),
// whatever the widget shows meanwhile. A fresh text is one line from its
// start to its end, so it is also read whole when the box takes the focus;
// once the player walks it with the arrows, its lines are its own again.

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <deque>

class QTextEdit;

namespace sanguo {

// What the screen reader is told of the box's text. Orca reads the box while
// it works through the events it was sent, so the text it reads must be the
// one of the event in hand: a text is told (removed, inserted, caret at its
// end) and stays what the screen reader sees until it has been read, or for
// kUnreadMs when nobody reads; only then comes the next. When the box takes
// the focus it reads empty, and its text is told once the focus has been
// taken in: heard once, whole, never both with the focus and told.
class TextBoxVoice final : public QObject {
public:
    static constexpr int kGapMs = 80;       // at least this between two texts told
    static constexpr int kUnreadMs = 1500;  // no reader: the next text after this
    static constexpr int kReadMs = 120;     // a reading is over after this long without a question
    static constexpr std::size_t kMostWaiting = 16;  // texts waiting their turn, at most

    explicit TextBoxVoice(QTextEdit& box);

    // The box's text has just been replaced or extended.
    void wrote();
    // The box took the focus.
    void focusIn();
    // The focus left: coming back, the player hears the whole text again.
    void focusOut();
    // The player walks the text (arrows, Home, End): lines are lines again.
    void review() { reviewing_ = true; }
    bool reviewing() const { return reviewing_; }

    // The box's text and caret as the screen reader sees them now.
    QString text() const;
    int caret() const;
    QTextEdit& box() const { return box_; }
    // The screen reader asked for the text or the caret.
    void read();

private:
    void next();
    void tell(const QString& text);

    QTextEdit& box_;
    QString told_;              // what the screen reader sees while lagging_
    bool lagging_ = false;      // the box shows more than the screen reader has been told
    bool unread_ = false;       // told_ changed and has not been read yet
    bool telling_ = false;      // our own events are on their way (the bridge reads too)
    bool reviewing_ = false;
    bool retelling_ = false;    // waiting_ holds the text the box had as it took the focus
    std::deque<QString> waiting_;
    QTimer gap_;
    QTimer unreadLimit_;
    QTimer readOver_;
};

// A widget that is 显示编辑框 for the screen reader.
class ReviewedText {
public:
    virtual ~ReviewedText() = default;
    virtual TextBoxVoice& voice() = 0;
};

// Makes every ReviewedText widget created from now on speak as above. Call
// once the QApplication exists (the toolkit's own factory comes first otherwise).
void installReviewedTextAccessibility();

}  // namespace sanguo
