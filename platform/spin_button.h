// The up-down control: two arrow buttons that step a number shown by a buddy.
#pragma once

#include "platform/win_defs.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;
class QTimer;

// How an up-down control reads and writes its buddy: plain decimal text, no
// thousands separators.
class IBuddyText {
public:
    virtual ~IBuddyText() = default;
    virtual QString GetBuddyText() const = 0;
    virtual void SetBuddyText(const QString& text) = 0;
};

struct UDACCEL {
    UINT nSec; // seconds the arrow has been held
    UINT nInc; // step from then on
};

// What the delta-position notification carries.
struct NMUPDOWN {
    int idFrom;
    int iPos;   // current position
    int iDelta; // proposed change; the handler may change it
};

class CSpinButtonCtrl : public QWidget {
    Q_OBJECT
public:
    // The default range, before any SetRange32, is low 100, high 0, so the up
    // arrow counts down, as the original platform's control does.
    static constexpr int kDefaultLow = 100;
    static constexpr int kDefaultHigh = 0;

    explicit CSpinButtonCtrl(QWidget* parent = nullptr);

    // low may be above high: the up arrow then moves towards low.
    void SetRange32(int low, int high);
    void GetRange32(int& low, int& high) const;
    void SetWrap(bool wrap);
    void SetAccel(std::vector<UDACCEL> accel);

    // The buddy is read before each step and written after it. keyTarget, when
    // given, gets an event filter so that its Up and Down keys step the control.
    void SetBuddy(IBuddyText* buddy, QWidget* keyTarget);

    int GetPos() const; // the buddy's value, clamped to the range
    void SetPos(int pos);

    // One step in the direction of the up (+1) or down (-1) arrow, with the
    // increment that the acceleration table gives for heldMs of holding.
    void Step(int direction, qint64 heldMs = 0);

    // The step increment for an arrow held this long.
    UINT IncrementFor(qint64 heldMs) const;

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

    // Time source for holding an arrow; replaceable so tests need not wait.
    void SetClock(std::function<qint64()> clock);

signals:
    // UDN_DELTAPOS: a handler may change pNMUpDown->iDelta, and a non-zero
    // *pResult refuses the step.
    void DeltaPos(NMUPDOWN* pNMUpDown, LRESULT* pResult);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnArrowPressed(int direction);
    void OnArrowRepeat();

    int m_low = kDefaultLow;
    int m_high = kDefaultHigh;
    bool m_bWrap = false;
    std::vector<UDACCEL> m_accel;
    IBuddyText* m_pBuddy = nullptr;
    int m_pos = 0; // used only without a buddy
    QToolButton* m_up;
    QToolButton* m_down;
    int m_heldDirection = 0;
    qint64 m_pressedAt = 0;
    std::function<qint64()> m_clock;
};
