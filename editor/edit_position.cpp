#include "editor/edit_position.h"

void CEditPosition::SetAddress(std::uint32_t address) {
    if (address == m_address) {
        return;
    }
    m_address = address;
    emit AddressChanged(address);
}
