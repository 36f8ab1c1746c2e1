/*
 * Reads resources out of an executable that is loaded as data, without running it.
 * executableResources() has Windows enumerate the names of one type after another, and the
 * callback collect() appends a copy of each resource to the result, which it reaches through the
 * Enumeration passed as its context.
 */
#include "executableresources.h"

#include <QDir>

#include <windows.h>

namespace {

struct Enumeration
{
    HMODULE module = nullptr;
    quint32 typeId = 0;
    QVector<ExecutableResource> *found = nullptr;
};

BOOL CALLBACK collect(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR context)
{
    auto *const enumeration = reinterpret_cast<Enumeration *>(context);
    ExecutableResource resource;
    resource.typeId = enumeration->typeId;
    // A numbered resource comes as a number in the pointer itself, so reading it as a string would
    // touch an invalid address.
    if (IS_INTRESOURCE(name))
        resource.nameId = quint32(reinterpret_cast<ULONG_PTR>(name));
    else
        resource.name = QString::fromWCharArray(name);
    const HRSRC info = FindResourceW(module, name, MAKEINTRESOURCEW(enumeration->typeId));
    const HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
    const void *const bytes = loaded ? LockResource(loaded) : nullptr;
    // Copied here because the locked bytes belong to the module and go with FreeLibrary().
    if (bytes)
        resource.data = QByteArray(static_cast<const char *>(bytes), int(SizeofResource(module, info)));
    enumeration->found->append(resource);
    // FALSE would end the enumeration at this resource.
    return TRUE;
}

} // namespace

QVector<ExecutableResource> executableResources(const QString &path, const QVector<quint32> &typeIds, bool *ok)
{
    QVector<ExecutableResource> found;
    const HMODULE module = LoadLibraryExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                          nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    *ok = module != nullptr;
    if (!module)
        return found;
    for (const quint32 typeId : typeIds) {
        Enumeration enumeration{module, typeId, &found};
        EnumResourceNamesW(module, MAKEINTRESOURCEW(typeId), collect, reinterpret_cast<LONG_PTR>(&enumeration));
    }
    FreeLibrary(module);
    return found;
}
