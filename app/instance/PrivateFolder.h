#pragma once

#include <QString>

namespace zandrel {

// Whether `folder` is a place for what only this user may reach (the running instance's socket): a
// folder, not a symbolic link to one, that this user owns with mode 0700. One that does not exist
// is made so. Gives why not, in the user's language, or nothing when it is. Another user who made
// the folder first (in a shared temporary folder, say) could otherwise take this user's commands
// or pose as the running instance.
QString PrivateFolderProblem(const QString& folder);

}  // namespace zandrel
