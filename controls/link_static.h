// CLinkStatic: a static text that acts as a web link.
#pragma once

#include "platform/dialog_template.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class CLinkStatic : public QLabel, public CPlaceholderControl {
    Q_OBJECT
public:
    explicit CLinkStatic(QWidget* parent = nullptr);

    void SetTarget(const QString& url);
    QString Target() const { return m_url; }
    void SetOpened(bool opened);
    void SetUnderlineMode(int mode); // -1 while hovering, 1 always, else never
    void FitToText();

    // Opens the URL; returns a code above 32 on success, else the error code.
    int OpenTarget(const QString& url, int showCommand);
    void ShowOpenError(int code);
    static QString OpenErrorText(int code);

    void PreSubclassWindow() override;

    QColor CurrentTextColor() const;
    bool IsHover() const { return m_bHover; }
    bool IsOpened() const { return m_bOpened; }

    // The ways of opening, replaceable in tests.
    struct Opener {
        std::function<bool(const QString& url)> openUrl;       // the desktop's URL handler
        std::function<QString()> defaultHtmlHandlerExec;       // Exec line, empty if none
        std::function<bool(const QString& program, const QStringList& args)> startDetached;
    };
    static Opener SetOpener(Opener opener); // empty members restore the real ones

    // The fallback's command: the Exec line cut at its placeholder, split into
    // arguments (never given to a shell), with the URL appended as one argument.
    static QStringList FallbackCommand(const QString& exec, const QString& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void OnLinkClicked();

    QColor m_colorLink{0, 0, 238};
    QColor m_colorVisited{85, 26, 139};
    QColor m_colorHover{255, 0, 0};
    bool m_bHover = false;
    bool m_bOpened = false;
    int m_underlineMode = -1;
    bool m_bFitToText = true;
    QString m_url;
    QFont m_fontUnderlined;
    QFont m_fontPlain;
    QBasicTimer* m_pHoverTimer = nullptr;
    int m_hoverTimerId = 100;
};
