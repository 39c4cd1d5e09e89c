#include "app/UMain.h"

TFMain::TFMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FMain"));
}
