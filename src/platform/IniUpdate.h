#pragma once

#include <QString>
#include <functional>

class IniFile;

// The one way a settings file is changed. The file is read at the moment of
// writing, `change` sets the keys its caller means to change on that current
// content, and the result replaces the file (IniFile::save: atomically, with
// the file's mode, owner and symbolic link kept). Everything else in the file
// stays as another writer left it, even one that wrote while the caller was
// showing a message box.
//
// Nothing is written, and false returned, when the file exists but cannot be
// read or decoded whole (writing it back would lose every value it holds), or
// when the write fails (full disk, size limit, read-only folder); the file is
// then as it was. A change that leaves the text as it is writes nothing.
//
// `change` must only edit the document it is given. Any thread; the changes of
// this process are made one at a time.
bool updateIniFile(const QString& path, const std::function<void(IniFile&)>& change);
