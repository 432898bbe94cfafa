/*
 * Presents a read-only text box to screen readers on the desktop's accessibility bus, handing over
 * its texts one at a time. A written text joins a queue in TextBoxVoice; next() takes the oldest
 * and tell() announces it as insert, remove and caret events. The reader's questions come back
 * through ReviewedTextAccessible and reach read(), and once they fall quiet the following text may
 * go. While announcements lag behind the widget, text() and caret() answer from the last announced
 * text, so that answers agree with events. installReviewedTextAccessibility() hooks the interface
 * factory and the event filter into Qt.
 */
#include "programs/window/text_box_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>

namespace sanguo {
namespace {

// Straight to the desktop's accessibility bus, past the filter below.
void toDesktop(QAccessibleEvent* e) {
    if (!QAccessible::isActive()) return;  // nobody listens
    if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility* bus = platform->accessibility()) bus->notifyAccessibilityUpdate(e);
    }
}

// The box's own text events (the widget's, told as it changes) are left out:
// the box tells its texts itself, paced. The caret goes out as the player moves it.
void filter(QAccessibleEvent* e) {
    // A cross-cast from QObject: events of widgets that are not a ReviewedText fail it and go on
    // unchanged.
    if (auto* box = dynamic_cast<ReviewedText*>(e->object())) {
        switch (e->type()) {
            case QAccessible::TextInserted:
            case QAccessible::TextRemoved:
            case QAccessible::TextUpdated: return;
            case QAccessible::TextCaretMoved:
                // Outside a review tell() sends its own caret event, so the widget's caret moves
                // would only disturb it.
                if (!box->voice().reviewing()) return;
                break;
            default: break;
        }
    }
    toDesktop(e);
}

class ReviewedTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    ReviewedTextAccessible(QWidget* widget, ReviewedText& box)
        : QAccessibleWidget(widget, QAccessible::Terminal), box_(box.voice()) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        // The cast matters: with two base classes the text interface sits at another address than
        // this, and a void* cannot correct that later.
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return all();
        return QAccessibleWidget::text(t);
    }

    // ---- text
    QString text(int start, int end) const override { return all().mid(start, end - start); }
    // Goes through all(), so even asking for the length counts as reading and postpones the next
    // text.
    int characterCount() const override { return static_cast<int>(all().size()); }
    int cursorPosition() const override {
        box_.read();
        return box_.caret();
    }
    void setCursorPosition(int position) override {
        QTextCursor c = box_.box().textCursor();
        c.setPosition(std::clamp(position, 0, characterCount()));
        box_.box().setTextCursor(c);
    }
    void selection(int, int* start, int* end) const override {
        const QTextCursor c = box_.box().textCursor();
        *start = c.selectionStart();
        *end = c.selectionEnd();
    }
    int selectionCount() const override { return box_.box().textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override {
        QTextCursor c = box_.box().textCursor();
        c.clearSelection();
        box_.box().setTextCursor(c);
    }
    // The first setPosition moves anchor and caret together, the second leaves the anchor behind,
    // so the caret ends at end. The box has one selection, so the index is ignored and
    // addSelection() replaces what was selected.
    void setSelection(int, int start, int end) override {
        QTextCursor c = box_.box().textCursor();
        c.setPosition(std::clamp(start, 0, characterCount()));
        c.setPosition(std::clamp(end, 0, characterCount()), QTextCursor::KeepAnchor);
        box_.box().setTextCursor(c);
    }
    // Measures with a cursor of its own, so the player's caret stays put; the result is turned
    // from viewport into screen coordinates.
    QRect characterRect(int offset) const override {
        QTextCursor c(box_.box().document());
        c.setPosition(std::clamp(offset, 0, characterCount()));
        const QRect r = box_.box().cursorRect(c);
        return QRect(box_.box().viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = box_.box().viewport()->mapFromGlobal(point);
        return box_.box().cursorForPosition(local).position();
    }
    // Moves the box's real caret, because ensureCursorVisible() scrolls to that one.
    void scrollToSubstring(int start, int) override {
        QTextCursor c(box_.box().document());
        c.setPosition(std::clamp(start, 0, characterCount()));
        box_.box().setTextCursor(c);
        box_.box().ensureCursorVisible();
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        (void)offset;
        return {};
    }

    // A line is the whole text until the player walks it; then a line ends at a line break.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        // Characters, words and the like are left to Qt's default, which works on this class's
        // text() and characterCount().
        if (!byLines(boundary)) return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
        const QString t = all();
        if (!box_.reviewing()) return whole(t, start, end);
        lineAround(t, std::clamp(offset, 0, static_cast<int>(t.size())), start, end);
        return t.mid(*start, *end - *start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        if (!byLines(boundary)) return QAccessibleTextInterface::textBeforeOffset(offset, boundary, start, end);
        const QString t = all();
        // Without a review s stays 0: the whole text is one line and nothing comes before it.
        int s = 0, e = 0;
        if (box_.reviewing()) lineAround(t, std::clamp(offset, 0, static_cast<int>(t.size())), &s, &e);
        if (s == 0) {
            *start = *end = 0;
            return {};
        }
        // s - 1 is the line break that ends the line before. In "ab\ncd\n" offset 4 gives s = 3,
        // and the line around 2 is "ab\n", 0 to 3.
        lineAround(t, s - 1, start, end);
        return t.mid(*start, *end - *start);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        if (!byLines(boundary)) return QAccessibleTextInterface::textAfterOffset(offset, boundary, start, end);
        const QString t = all();
        const int n = static_cast<int>(t.size());
        int s = 0, e = n;
        if (box_.reviewing()) lineAround(t, std::clamp(offset, 0, n), &s, &e);
        if (e >= n) {
            *start = *end = n;
            return {};
        }
        // e is already the first character of the following line, since a line includes its break.
        lineAround(t, e, start, end);
        return t.mid(*start, *end - *start);
    }

private:
    QString all() const {
        box_.read();
        return box_.text();
    }

    static bool byLines(QAccessible::TextBoundaryType b) {
        return b == QAccessible::LineBoundary || b == QAccessible::ParagraphBoundary;
    }
    static QString whole(const QString& t, int* start, int* end) {
        *start = 0;
        *end = static_cast<int>(t.size());
        return t;
    }
    // The line holding offset, its line break included.
    static void lineAround(const QString& t, int offset, int* start, int* end) {
        // Both ends need their guard: lastIndexOf() takes -1 as the last character, so offset 0
        // would otherwise find the text's final line break. An offset on a line break belongs to
        // the line it ends.
        const int n = static_cast<int>(t.size());
        *start = offset <= 0 ? 0 : static_cast<int>(t.lastIndexOf(QChar('\n'), offset - 1)) + 1;
        const int br = offset >= n ? -1 : static_cast<int>(t.indexOf(QChar('\n'), offset));
        *end = br < 0 ? n : br + 1;
    }

    // The voice, not the widget: box_.box() is the QTextEdit, whose text may be ahead of
    // box_.text().
    TextBoxVoice& box_;
};

QAccessibleInterface* reviewedTextFactory(const QString&, QObject* object) {
    if (auto* box = dynamic_cast<ReviewedText*>(object)) {
        // The static_cast relies on each ReviewedText object being a QWidget too.
        return new ReviewedTextAccessible(static_cast<QWidget*>(object), *box);
    }
    // Null lets Qt go on to its other factories.
    return nullptr;
}

}  // namespace

// The update handler is global: once set, Qt hands it the application's accessibility updates
// instead of sending them itself, which is why filter() must pass on what it does not drop.
void installReviewedTextAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(reviewedTextFactory);
    QAccessible::installUpdateHandler(filter);
}

// ------------------------------------------------------------------ TextBoxVoice

TextBoxVoice::TextBoxVoice(QTextEdit& box) : QObject(&box), box_(box) {
    // gap_ keeps a least distance between two texts, unreadLimit_ ends the wait for a reader that
    // asks nothing, and readOver_ fires when its questions have stopped.
    gap_.setSingleShot(true);
    gap_.setInterval(kGapMs);
    unreadLimit_.setSingleShot(true);
    unreadLimit_.setInterval(kUnreadMs);
    QObject::connect(&gap_, &QTimer::timeout, this, [this] { next(); });
    QObject::connect(&unreadLimit_, &QTimer::timeout, this, [this] {
        unread_ = false;
        next();
    });
    readOver_.setSingleShot(true);
    readOver_.setInterval(kReadMs);
    QObject::connect(&readOver_, &QTimer::timeout, this, [this] {
        unread_ = false;
        unreadLimit_.stop();
        next();
    });
}

QString TextBoxVoice::text() const { return lagging_ && !reviewing_ ? told_ : box_.toPlainText(); }

// While lagging the caret is at the end of the told text, the same place tell() announces.
int TextBoxVoice::caret() const {
    return lagging_ && !reviewing_ ? static_cast<int>(told_.size()) : box_.textCursor().position();
}

// Questions asked while tell() is still sending do not count as reading. Each later one restarts
// readOver_, which pushes the next text back.
void TextBoxVoice::read() {
    // The screen reader asks several questions for one event: the next text
    // waits until they have stopped coming.
    if (telling_ || !unread_) return;
    readOver_.start();
}

void TextBoxVoice::wrote() {
    reviewing_ = false;
    if (!box_.hasFocus()) {
        // Nobody reads a box without the focus: it is told when the focus comes.
        waiting_.clear();
        return;
    }
    // A text written as the box takes the focus replaces the one it had.
    if (retelling_) waiting_.clear();
    retelling_ = false;
    // A flood of texts (a key held down) is not read out for minutes after: the oldest go.
    while (waiting_.size() >= kMostWaiting) waiting_.pop_front();
    // The box's whole text is queued, not just the change; tell() finds an added line by comparing
    // with told_.
    waiting_.push_back(box_.toPlainText());
    next();
}

void TextBoxVoice::focusIn() {
    reviewing_ = false;
    if (box_.document()->isEmpty()) return;
    // With told_ empty and lagging_ set, the reader finds an empty box, and the present text then
    // arrives as an insertion.
    told_.clear();
    lagging_ = true;
    waiting_.assign(1, box_.toPlainText());
    retelling_ = true;
    unread_ = true;  // the focus is taken in reading the empty box
    unreadLimit_.start();
}

// Drops what was waiting and clears lagging_, so questions are answered from the widget again.
void TextBoxVoice::focusOut() {
    reviewing_ = false;
    retelling_ = false;
    waiting_.clear();
    gap_.stop();
    unreadLimit_.stop();
    readOver_.stop();
    unread_ = false;
    lagging_ = false;
}

// Called after a write and by each timer; a text goes only when the last one is read or given up
// and the gap is over, so whichever ends last releases it.
void TextBoxVoice::next() {
    if (unread_ || gap_.isActive()) return;
    if (waiting_.empty()) {
        // Nothing is left to tell, so text() may answer from the widget again.
        lagging_ = false;
        return;
    }
    const QString text = waiting_.front();
    waiting_.pop_front();
    retelling_ = false;
    tell(text);
    unread_ = true;
    gap_.start();
    unreadLimit_.start();
}

void TextBoxVoice::tell(const QString& text) {
    const QString before = told_;
    // Set before any event goes out, so that a question asked in the middle of them already gets
    // the new text.
    told_ = text;
    lagging_ = true;
    reviewing_ = false;
    telling_ = true;
    const int size = static_cast<int>(text.size());
    // From "ab" to "ab\ncd" only "\ncd" is inserted, at 2, and the caret goes to 5. The same text
    // written twice is not longer, so it is removed and inserted again and thus announced anew.
    if (!before.isEmpty() && text.startsWith(before) && text.size() > before.size()) {
        // A line added at the end: only the line is told.
        QAccessibleTextInsertEvent added(&box_, static_cast<int>(before.size()), text.mid(before.size()));
        toDesktop(&added);
    } else {
        if (!before.isEmpty()) {
            QAccessibleTextRemoveEvent gone(&box_, 0, before);
            toDesktop(&gone);
        }
        QAccessibleTextInsertEvent came(&box_, 0, text);
        toDesktop(&came);
    }
    QAccessibleTextCursorEvent caret(&box_, size);
    toDesktop(&caret);
    telling_ = false;
}

}  // namespace sanguo
