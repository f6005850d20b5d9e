/*
 * Both constructors pass straight to QLineEdit, and setState takes an int and changes nothing.
 */
#include "widgets/my_line_edit.h"

MyLineEdit::MyLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

MyLineEdit::MyLineEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
}

void MyLineEdit::setState(int state)
{
    Q_UNUSED(state)
}
