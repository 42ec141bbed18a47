#pragma once
// OrvEditBox: a single-line edit box for column templates. Fixed-pitch font,
// at most 256 characters, a horizontal offset in whole characters. Typing
// overwrites by default (Insert switches to inserting and back); the cursor may
// stand anywhere in the 256 columns, and typing past the end pads with blanks.
// Delete and Backspace blank a column in place, so every later character keeps
// its column; Esc empties the line. Characters are drawn one per column at a
// whole-pixel pitch (CharWidth), so a grid that draws at the same pitch lines up.
// While the text is empty the box can show a greyed heading in its columns.

#include <QString>
#include <QWidget>
#include <functional>

class OrvEditBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxLength = 256;

    explicit OrvEditBox(QWidget* parent = nullptr);

    QString Text() const { return tekst; }
    // Setting a different text raises Modify.
    void setText(const QString& text);

    // Index of the first visible character, 0..MaxOffset().
    int Offset() const { return przesuniecie; }
    void setOffset(int offset);
    int MaxOffset() const;
    // Whole characters that fit into the box.
    int VisibleChars() const;
    // Pixels from one column to the next, for this box's font or any font.
    int CharWidth() const { return CharWidth(font()); }
    static int CharWidth(const QFont& font);

    // Characters that may be typed or pasted; a typed or pasted text with any
    // other character is refused whole. Unset: every printable character.
    void setAcceptedChar(std::function<bool(QChar)> accepted);

    int CursorPosition() const { return kursor; }
    void setCursorPosition(int pos);
    bool InsertMode() const { return wstawianie; }
    void setInsertMode(bool on);

    // Shown greyed, from the same offset, while the text is empty.
    QString Heading() const { return naglowek; }
    void setHeading(const QString& heading);

    // Pixels from the box's left edge to its first character column.
    int TextMargin() const { return margines; }
    void setTextMargin(int px);

    QSize sizeHint() const override;

Q_SIGNALS:
    void Modify();
    void OffsetModify();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void pokazKursor();
    void zmienTekst(QString nowy);
    void wpisz(const QString& znaki);

    QString tekst;
    QString naglowek;
    int przesuniecie = 0;
    int kursor = 0;
    int margines = 3;
    bool wstawianie = false;
    std::function<bool(QChar)> dozwolony;
};
