// CEditPosition: the editor's current byte address in its document, in one place that
// announces its changes.
//
// The editor's address field stays where the user types, steps and is kept inside the
// image; it writes the address it shows through to here. Windows that follow the address
// (the palette strip, tool windows) connect to AddressChanged; none asks the editor for it.
#pragma once

#include <QObject>

#include <cstdint>

class CEditPosition : public QObject {
    Q_OBJECT
public:
    explicit CEditPosition(QObject* parent = nullptr) : QObject(parent) {}

    // The byte address of the word the editor shows, odd ones too.
    std::uint32_t Address() const { return m_address; }
    // Announces the address only when it changes.
    void SetAddress(std::uint32_t address);

signals:
    void AddressChanged(std::uint32_t address);

private:
    std::uint32_t m_address = 0;
};
