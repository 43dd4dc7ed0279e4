#pragma once
// The composer's own arguments: a namesake of the tools' header, which a tool must not pick.
#include <string>
