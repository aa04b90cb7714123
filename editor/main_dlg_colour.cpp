// Colour editing and address navigation: the handlers that keep the address,
// the raw word, the number fields, the sliders, the check box and the palette
// strip in step with each other and with the image.
//
// The document's loaded flag doubles as the handlers' guard: every handler does
// nothing while it is clear, and a handler clears it while it fills controls
// whose change notifications would otherwise run a handler again.
#include "editor/main_dlg.h"

#include "editor/resource.h"
#include "platform/dialog_template.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>

namespace {

class CGuard {
public:
    explicit CGuard(CRomDocument& doc) : m_doc(doc) { m_doc.SetLoaded(false); }
    ~CGuard() { m_doc.SetLoaded(true); }
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;

private:
    CRomDocument& m_doc;
};

// Names the control an edit comes from for as long as it is applied, so that
// the steps of one gesture on it merge into one undo step.
class CEditSource {
public:
    CEditSource(int& source, int id) : m_source(source) { m_source = id; }
    ~CEditSource() { m_source = 0; }
    CEditSource(const CEditSource&) = delete;
    CEditSource& operator=(const CEditSource&) = delete;

private:
    int& m_source;
};

void SetSliderPos(QSlider* slider, int pos) {
    // Only user actions are connected, so this is silent.
    slider->setValue(pos);
}

std::uint8_t Component(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 31));
}

} // namespace

std::uint32_t CMainDlg::CurrentAddress() const {
    // The address handler keeps the field in range; never touch bytes outside the image.
    return std::min(m_address.GetValue(), m_doc.LastWordAddress());
}

void CMainDlg::ShowComponents(Bgr555 w) {
    SetItemInt(m_redEdit, Bgr555Red(w));
    SetItemInt(m_greenEdit, Bgr555Green(w));
    SetItemInt(m_blueEdit, Bgr555Blue(w));
    SetSliderPos(m_redSlider, Bgr555Red(w));
    SetSliderPos(m_greenSlider, Bgr555Green(w));
    SetSliderPos(m_blueSlider, Bgr555Blue(w));
    m_msbCheck->setChecked(Bgr555Msb(w));
}

void CMainDlg::OnChangeAddress() {
    // An edit at the new address is a step of its own.
    m_doc.EndEditRun();
    if (!m_doc.IsLoaded()) {
        return;
    }
    const std::uint32_t last = m_doc.LastWordAddress();
    if (m_address.GetValue() > last) {
        CGuard guard(m_doc);
        m_address.SetValue(last, 6);
    }
    m_wantedAddress = CurrentAddress();
    // The field is the address's source; the views that follow it hear of it here.
    m_doc.Position().SetAddress(m_wantedAddress);
    ShowAddress();
}

void CMainDlg::ShowAddress() {
    const Bgr555 w = m_doc.ReadWord(CurrentAddress());
    // Guarded: the raw handler would only write the same word back, and the component
    // handlers apply the same word. The palette strip follows the edit position itself.
    CGuard guard(m_doc);
    m_rawColor.SetValue(w, 4);
    ShowComponents(w);
}

void CMainDlg::OnChangeRawColor() {
    if (!m_doc.IsLoaded()) {
        return;
    }
    if (m_rawColor.GetValue() > 0xFFFF) {
        CGuard guard(m_doc);
        m_rawColor.SetValue(0xFFFF, 4);
    }
    const auto w = static_cast<Bgr555>(m_rawColor.GetValue() & 0xFFFF);
    {
        CGuard guard(m_doc);
        ShowComponents(w);
    }
    WriteUserWords(CurrentAddress(), {w}, IDC_RAW_COLOR, QStringLiteral("Change color"));
}

void CMainDlg::OnChangeRed() {
    OnChangeComponent(m_redEdit, m_redSlider);
}
void CMainDlg::OnChangeGreen() {
    OnChangeComponent(m_greenEdit, m_greenSlider);
}
void CMainDlg::OnChangeBlue() {
    OnChangeComponent(m_blueEdit, m_blueSlider);
}

void CMainDlg::OnChangeComponent(QLineEdit* edit, QSlider* pSlider) {
    if (!m_doc.IsLoaded()) {
        return;
    }
    int red = GetItemInt(m_redEdit);
    int green = GetItemInt(m_greenEdit);
    int blue = GetItemInt(m_blueEdit);
    const bool msb = m_msbCheck->isChecked();

    int& own = edit == m_redEdit ? red : edit == m_greenEdit ? green : blue;
    {
        CGuard guard(m_doc);
        // The field is rewritten only when its value was out of range, so
        // what the user typed otherwise stays as typed.
        if (own < 0) {
            own = 0;
            SetItemInt(edit, 0);
        } else if (own > 31) {
            own = 31;
            SetItemInt(edit, 31);
        }
        SetSliderPos(pSlider, own);
    }
    const CEditSource source(m_nEditSource, GetDlgCtrlID(edit));
    ApplyComponents(Component(red), Component(green), Component(blue), msb);
}

void CMainDlg::OnMsbCheck() {
    if (!m_doc.IsLoaded()) {
        return;
    }
    const int red = GetItemInt(m_redEdit);
    const int green = GetItemInt(m_greenEdit);
    const int blue = GetItemInt(m_blueEdit);
    ApplyComponents(Component(red), Component(green), Component(blue), m_msbCheck->isChecked());
}

void CMainDlg::OnHScroll(int /*nSBCode*/, int /*nPos*/, QSlider* pScrollBar) {
    if (!m_doc.IsLoaded()) {
        return;
    }
    // The positions as they stand, whatever the action was.
    const int red = m_redSlider->sliderPosition();
    const int green = m_greenSlider->sliderPosition();
    const int blue = m_blueSlider->sliderPosition();
    const bool msb = m_msbCheck->isChecked();
    {
        // Guarded: the number field's handler would only apply the same word.
        CGuard guard(m_doc);
        if (pScrollBar == m_redSlider) {
            SetItemInt(m_redEdit, red);
        } else if (pScrollBar == m_greenSlider) {
            SetItemInt(m_greenEdit, green);
        } else if (pScrollBar == m_blueSlider) {
            SetItemInt(m_blueEdit, blue);
        }
    }
    const CEditSource source(m_nEditSource, GetDlgCtrlID(pScrollBar));
    ApplyComponents(Component(red), Component(green), Component(blue), msb);
}

void CMainDlg::ApplyComponents(std::uint8_t red, std::uint8_t green, std::uint8_t blue, bool msb) {
    const Bgr555 w = MakeBgr555(red, green, blue, msb);
    WriteUserWords(CurrentAddress(), {w}, m_nEditSource, QStringLiteral("Change color"));
    CGuard guard(m_doc);
    m_rawColor.SetValue(w, 4);
}

void CMainDlg::OnDeltaposAddressSpin(NMUPDOWN* pNMUpDown, win::LRESULT* pResult) {
    // One click moves by a whole word; the accelerated steps are even already.
    if (pNMUpDown->iDelta == 1) {
        pNMUpDown->iDelta = 2;
    } else if (pNMUpDown->iDelta == -1) {
        pNMUpDown->iDelta = -2;
    }
    *pResult = 0;
}
