#pragma once

#include <QString>

#include <functional>

// Removes everything below the folder `path` and then the folder itself.
//
// A symbolic link (or junction) is removed as a link and never followed, so
// nothing outside the folder is touched, even when a link is swapped in while
// the removal runs. Read-only files and folders without any permissions are
// removed too (folders are made accessible first). Entries that cannot be
// deleted are left in place and the removal goes on. `fileDeleted` is called
// for every non-folder entry the removal went through (progress).
//
// Returns whether the folder is gone afterwards.
bool MyRemoveDir(const QString& path, const std::function<void()>& fileDeleted = {});
