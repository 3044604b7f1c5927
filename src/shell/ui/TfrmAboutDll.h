#pragma once

#include <QDialog>

class QLabel;

namespace vorlan {

// The About box: the module's name and version.
class TfrmAboutDll : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAboutDll(QWidget *parent = nullptr);
    QLabel *Version = nullptr;
};

} // namespace vorlan
