/*
 * Asks the application to quit when this window is closed, then lets the window close normally.
 */
#include "app/EmptyMainWindow.h"

#include "framework/Application.h"

TEmptyMainWindow::TEmptyMainWindow()
    : TWindow(WindowKind::document)
{
}

void TEmptyMainWindow::Close()
{
    if (gApplication)
        gApplication->Quit();
    TWindow::Close();
}
