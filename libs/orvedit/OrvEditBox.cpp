/*
 * Provides a single-line, fixed-pitch editor in which every character sits in its own column, and
 * the cursor can stand in any of MaxLength columns, past the end of the text. Keys, clipboard
 * pastes and mouse clicks move the cursor or build a new string. Every text edit passes through
 * wpisz and then zmienTekst, which trims trailing blanks, truncates, keeps the cursor in view and
 * emits Modify only when the text really changed. The horizontal offset changes only through
 * setOffset, which clamps it and emits OffsetModify. Painting uses the same CharWidth pitch as
 * mouse hit-testing, so clicks and drawn columns agree.
 */
#include "OrvEditBox.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

// Uses the system fixed font at 9 points and turns input-method events off, so typed text arrives
// as key events with text. The Base palette role fills the background.
OrvEditBox::OrvEditBox(QWidget* parent) : QWidget(parent) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(9);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

int OrvEditBox::CharWidth(const QFont& font) {
    // The floor of 1 keeps VisibleChars and the mouse column mapping from dividing by zero.
    return std::max(1, QFontMetrics(font).horizontalAdvance(QLatin1Char('M')));
}

void OrvEditBox::setAcceptedChar(std::function<bool(QChar)> accepted) {
    dozwolony = std::move(accepted);
}

int OrvEditBox::VisibleChars() const {
    // Subtracts the margin and 2 pixels for the frame and rounds down, so a partly visible column
    // is not counted: 200 px wide, margin 3, CharWidth 7 gives 195 / 7 = 27.
    return std::max(0, (width() - margines - 2) / CharWidth());
}

int OrvEditBox::MaxOffset() const {
    // With 27 visible columns the offset stops at 256 - 1 - 27 = 228, so scrolling never moves
    // past the last cursor column.
    return std::max(0, MaxLength - 1 - VisibleChars());
}

QSize OrvEditBox::sizeHint() const {
    return {CharWidth() * 40 + 2 * margines, fontMetrics().height() + 6};
}

void OrvEditBox::setText(const QString& text) {
    // Truncates first and turns line breaks into blanks; unlike typed edits, trailing blanks are
    // kept and the cursor is only pulled back to the new length.
    QString nowy = text.left(MaxLength);
    nowy.replace(u'\n', u' ').replace(u'\r', u' ');
    if (nowy == tekst)
        return;
    kursor = std::min<int>(kursor, static_cast<int>(nowy.size()));
    tekst = nowy;
    update();
    Q_EMIT Modify();
}

void OrvEditBox::setOffset(int offset) {
    offset = std::clamp(offset, 0, MaxOffset());
    if (offset == przesuniecie)
        return;
    przesuniecie = offset;
    update();
    Q_EMIT OffsetModify();
}

void OrvEditBox::setCursorPosition(int pos) {
    // Clamped to the column range, not to the text length, so the cursor may stand beyond the last
    // character.
    kursor = std::clamp(pos, 0, MaxLength - 1);
    pokazKursor();
    update();
}

void OrvEditBox::setInsertMode(bool on) {
    wstawianie = on;
    update();
}

void OrvEditBox::setHeading(const QString& heading) {
    naglowek = heading.left(MaxLength);
    update();
}

void OrvEditBox::setTextMargin(int px) {
    margines = std::max(0, px);
    update();
}

// Keeps the cursor's column in view.
void OrvEditBox::pokazKursor() {
    // A box too narrow for one column still counts one, so with offset 10 and cursor 15 the offset
    // becomes 15.
    const int widoczne = std::max(1, VisibleChars());
    if (kursor < przesuniecie)
        setOffset(kursor);
    else if (kursor >= przesuniecie + widoczne)
        setOffset(kursor - widoczne + 1);
}

void OrvEditBox::zmienTekst(QString nowy) {
    // Blanks at the end mean nothing to a template; the engine pads with them anyway.
    while (nowy.endsWith(u' '))
        nowy.chop(1);
    // Runs even when the text is unchanged, because callers may already have moved the cursor and
    // it must be scrolled into view and repainted.
    nowy.truncate(MaxLength);
    pokazKursor();
    update();
    if (nowy != tekst) {
        tekst = nowy;
        Q_EMIT Modify();
    }
}

void OrvEditBox::wpisz(const QString& znaki) {
    // Non-printable characters pass this check and are skipped below, so only a printable,
    // rejected character refuses the whole string, with a beep.
    if (dozwolony && !std::all_of(znaki.begin(), znaki.end(),
                                  [this](QChar c) { return !c.isPrint() || dozwolony(c); })) {
        QApplication::beep();
        return;
    }
    QString nowy = tekst;
    for (QChar c : znaki) {
        if (!c.isPrint() || kursor >= MaxLength)
            continue;
        // Typing past the end pads with blanks: text "ab" with the cursor at 4 becomes "ab  " and
        // then "ab  x".
        if (nowy.size() < kursor)
            nowy = nowy.leftJustified(kursor, u' ');
        if (wstawianie) {
            if (nowy.size() >= MaxLength) {
                // A full line takes a character only where a blank falls off its end.
                if (!nowy.endsWith(u' '))
                    break;
                nowy.chop(1);
            }
            nowy.insert(kursor, c);
        } else if (kursor < nowy.size()) {
            nowy[kursor] = c;
        } else {
            nowy.append(c);
        }
        // The cursor never leaves the last column, so further characters are written into that
        // column again.
        kursor = std::min(kursor + 1, MaxLength - 1);
    }
    zmienTekst(nowy);
}

void OrvEditBox::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    QString nowy = tekst;
    switch (e->key()) {
    case Qt::Key_Left:
        setCursorPosition(kursor - 1);
        return;
    case Qt::Key_Right:
        setCursorPosition(kursor + 1);
        return;
    case Qt::Key_Home:
        setCursorPosition(0);
        return;
    case Qt::Key_End:
        // End goes to just after the last character, not to the last column.
        setCursorPosition(static_cast<int>(tekst.size()));
        return;
    case Qt::Key_Insert:
        if (e->modifiers() & Qt::ShiftModifier) {
            wpisz(QApplication::clipboard()->text());
            return;
        }
        setInsertMode(!wstawianie);
        return;
    case Qt::Key_Backspace:
        if (kursor == 0)
            return;
        // The cursor moves left even when it stands past the text, where nothing is blanked.
        --kursor;
        // Blanked in place, in either mode: a later condition never moves to
        // another column while the line looks the same.
        if (kursor < nowy.size())
            nowy[kursor] = u' ';
        zmienTekst(nowy);
        return;
    case Qt::Key_Delete:
        if (kursor < nowy.size())
            nowy[kursor] = u' ';
        zmienTekst(nowy);
        return;
    case Qt::Key_Escape:
        // The cursor is reset before zmienTekst so that it scrolls back to the first column.
        kursor = 0;
        zmienTekst(QString());
        return;
    default:
        break;
    }
    if (ctrl && e->key() == Qt::Key_V) {
        wpisz(QApplication::clipboard()->text());
        return;
    }
    if (ctrl && e->key() == Qt::Key_C) {
        QApplication::clipboard()->setText(tekst);
        return;
    }
    // Ctrl combinations not handled above, and text with control characters, are ignored so the
    // parent can handle the key.
    const QString znaki = e->text();
    if (!znaki.isEmpty() && !ctrl &&
        std::all_of(znaki.begin(), znaki.end(), [](QChar c) { return c.isPrint(); })) {
        wpisz(znaki);
        return;
    }
    e->ignore();
}

void OrvEditBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // Clicks left of the margin map to the first visible column: x = 40, margin 3, CharWidth 7
        // gives column offset + 5.
        const int x = static_cast<int>(e->position().x()) - margines;
        setCursorPosition(przesuniecie + std::max(0, x) / CharWidth());
    }
    QWidget::mousePressEvent(e);
}

void OrvEditBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Widening the box lowers MaxOffset, so a stale offset is pulled back and OffsetModify is
    // emitted.
    if (przesuniecie > MaxOffset())
        setOffset(MaxOffset());
}

void OrvEditBox::focusInEvent(QFocusEvent* e) {
    // Repainting shows or hides the cursor, which is drawn only while the box has focus.
    update();
    QWidget::focusInEvent(e);
}

void OrvEditBox::focusOutEvent(QFocusEvent* e) {
    update();
    QWidget::focusOutEvent(e);
}

void OrvEditBox::changeEvent(QEvent* e) {
    // A bigger font changes CharWidth and thus MaxOffset, so the offset is re-clamped as on
    // resize.
    if (e->type() == QEvent::FontChange && przesuniecie > MaxOffset())
        setOffset(MaxOffset());
    QWidget::changeEvent(e);
}

void OrvEditBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionFrame ramka;
    ramka.initFrom(this);
    ramka.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &ramka, this);
    ramka.midLineWidth = 0;
    ramka.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &ramka, &p, this);

    const int cw = CharWidth();
    const QFontMetrics fm = fontMetrics();
    const int y = (height() - fm.height()) / 2 + fm.ascent();
    // One extra column draws the partly visible character at the right edge; the clip rectangle
    // keeps it inside the frame.
    const int widoczne = VisibleChars() + 1;
    p.setClipRect(rect().adjusted(1, 1, -1, -1));
    const bool pusty = tekst.isEmpty();
    // The heading is drawn from the same offset in the disabled text colour, so it lines up with
    // the columns the text would use.
    const QString& co = pusty ? naglowek : tekst;
    p.setPen(pusty || !isEnabled() ? palette().color(QPalette::Disabled, QPalette::Text)
                                   : palette().color(QPalette::Text));
    // One character per column, so the columns line up whatever the font does.
    const QString kawalek = co.mid(przesuniecie, widoczne);
    for (int i = 0; i < kawalek.size(); ++i)
        p.drawText(margines + i * cw, y, QString(kawalek.at(i)));

    if (hasFocus() && isEnabled()) {
        // Insert mode shows a 2-pixel bar before the column; overwrite mode underlines the whole
        // column 3 pixels high.
        const int x = margines + (kursor - przesuniecie) * cw;
        const int gora = (height() - fm.height()) / 2;
        if (wstawianie)
            p.fillRect(x, gora, 2, fm.height(), palette().color(QPalette::Text));
        else
            p.fillRect(x, gora + fm.height() - 3, cw, 3, palette().color(QPalette::Text));
    }
}
