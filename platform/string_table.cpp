#include "platform/string_table.h"

#include <map>

namespace {

constexpr int kLoadLimit = 255; // a 256-character buffer with its terminator

std::map<unsigned, QString>& Table() {
    static std::map<unsigned, QString> table;
    return table;
}

} // namespace

void AfxRegisterString(unsigned id, const QString& text) {
    Table()[id] = text;
}

int AfxLoadString(unsigned id, QString& out) {
    const auto found = Table().find(id);
    if (found == Table().end()) {
        out.clear();
        return 0;
    }
    out = found->second.left(kLoadLimit);
    return static_cast<int>(out.size());
}

bool AfxExtractSubString(QString& dest, const QString& full, int index, QChar sep) {
    dest.clear();
    if (index < 0) {
        return false;
    }
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype at = full.indexOf(sep, start);
        if (at < 0) {
            return false;
        }
        start = at + 1;
    }
    const qsizetype end = full.indexOf(sep, start);
    dest = full.mid(start, end < 0 ? -1 : end - start);
    return true;
}
