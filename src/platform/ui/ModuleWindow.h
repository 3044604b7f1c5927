#pragma once

#include <QWidget>

namespace vorlan {

// Base of every window the module shows inside the host: carries the integer tag the host's
// application object looks for (also readable as the dynamic property "tag") and the module's
// icon.
class ModuleWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kModuleTag = 100;
    explicit ModuleWindow(QWidget *parent = nullptr);
    int tag() const { return m_tag; }
    void setTag(int tag);

private:
    int m_tag = 0;
};

} // namespace vorlan
