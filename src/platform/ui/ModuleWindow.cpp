/*
 * Module windows delete themselves when closed and show the module icon; setTag stores the tag
 * both in the field and as the dynamic property.
 */
#include "platform/ui/ModuleWindow.h"

#include "platform/ui/WindowKit.h"

namespace vorlan {

ModuleWindow::ModuleWindow(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ui::moduleIcon());
}

void ModuleWindow::setTag(int tag)
{
    m_tag = tag;
    setProperty("tag", tag);
}

} // namespace vorlan
