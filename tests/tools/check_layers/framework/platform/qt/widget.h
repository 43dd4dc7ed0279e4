#pragma once
#include <QWidget>
#include <QtCore/QString>
#include "../os/files.h"
