#include "app/settings.h"

#include "app/registry_key.h"

#include <QString>

namespace {

CRegistryKey OpenKey(int mode) {
    return CRegistryKey(QString::fromLatin1(CSettings::kOrganisation),
                        QString::fromLatin1(CSettings::kApplication),
                        QString::fromLatin1(CSettings::kGroup), mode);
}

} // namespace

CSettings::CSettings() {
    m_bSaveOnExit = 1;
    Load();
}

CSettings::~CSettings() {
    if (m_bSaveOnExit) {
        Save();
    }
}

void CSettings::Load() {
    CRegistryKey key = OpenKey(CRegistryKey::Open);
    m_bSearchOpen = key.QueryDWORD(QString::fromLatin1(kSearchOpen), 0);
    key.Close();
}

void CSettings::Save() {
    // A failed write loses this run's state; there is no one to tell.
    CRegistryKey key = OpenKey(CRegistryKey::Create);
    key.SetDWORD(QString::fromLatin1(kSearchOpen), m_bSearchOpen);
    key.Close();
}
