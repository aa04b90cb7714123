#include "editor/editor_host.h"

namespace {
IEditorHost* g_pHost = nullptr;
}

IEditorHost* GetEditorHost() {
    return g_pHost;
}

IEditorHost* SetEditorHost(IEditorHost* host) {
    IEditorHost* old = g_pHost;
    g_pHost = host;
    return old;
}
