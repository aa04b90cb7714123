// CLinkStatic: a static text that acts as a web link.
#pragma once

#include "platform/dialog_template.h"

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// Starts left and top aligned, as a plain static text does; Qt::AlignHCenter,
// Qt::AlignRight and Qt::AlignVCenter (the centred image style) decide how
// FitToText keeps the label in place.
class CLinkStatic : public QLabel, public CPlaceholderControl {
    Q_OBJECT
public:
    static constexpr int kHoverPeriodMs = 100;

    explicit CLinkStatic(QWidget* parent = nullptr);

    void SetTarget(const QString& url);
    QString Target() const { return m_url; }
    void SetOpened(bool opened);
    void SetUnderlineMode(int mode); // -1 while hovering, 1 always, else never
    int UnderlineMode() const { return m_underlineMode; }
    void FitToText();

    // Opens the URL; returns a code above 32 on success, else the error code.
    int OpenTarget(const QString& url, int showCommand);
    void ShowOpenError(int code);
    static QString OpenErrorText(int code);

    // Result codes of OpenTarget.
    static constexpr int kOpenedCode = 42;
    static constexpr int kErrorFileNotFound = 2;     // the program could not be started
    static constexpr int kErrorAssocIncomplete = 27; // the handler's command is unusable
    static constexpr int kErrorNoAssociation = 31;   // no handler for web pages

    void PreSubclassWindow() override;

    QColor CurrentTextColor() const;
    bool IsHover() const { return m_bHover; }
    bool IsOpened() const { return m_bOpened; }
    bool IsHoverTimerActive() const { return m_hoverTimer.isActive(); }

    // The ways of opening, replaceable in tests.
    struct Opener {
        std::function<bool(const QString& url)> openUrl; // the desktop's URL handler
        // The Exec line of the desktop's default text/html handler: a null string
        // when there is no handler, an empty one when its entry has no command.
        std::function<QString()> defaultHtmlHandlerExec;
        std::function<bool(const QString& program, const QStringList& args)> startDetached;
    };
    static Opener SetOpener(Opener opener); // empty members restore the real ones

    // The fallback's command: the Exec line cut at its placeholder, split into
    // arguments (never given to a shell), with the URL appended as one argument.
    // Empty when the line is unusable (unbalanced quotes, no program).
    static QStringList FallbackCommand(const QString& exec, const QString& url);

    // The Exec value of a desktop entry's [Desktop Entry] group, its string
    // escapes resolved; a null string when there is none.
    static QString DesktopEntryExec(const QString& contents);

    // Where the pointer is, in global coordinates; replaceable in tests because a
    // virtual screen has no pointer to move. An empty source restores QCursor::pos.
    void SetCursorPosSource(std::function<QPoint()> source);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void OnLinkClicked();
    QPoint CursorPos() const;

    QColor m_colorLink{0, 0, 238};
    QColor m_colorVisited{85, 26, 139};
    QColor m_colorHover{255, 0, 0};
    bool m_bHover = false;
    bool m_bOpened = false;
    int m_underlineMode = -1;
    bool m_bFitToText = true;
    bool m_bAttached = false;
    QString m_url;
    QFont m_fontUnderlined;
    QFont m_fontPlain;
    QBasicTimer m_hoverTimer;
    int m_hoverPeriodMs = kHoverPeriodMs;
    std::function<QPoint()> m_cursorPos;
};
