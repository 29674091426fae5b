#pragma once
// The preview window's colour panel ('colr'): opens the colour-adjust sheet
// for the image the window edits (the image of 'cpic'; on the pages of
// modes 3, 5 and 6 the page's one image node), with that file's picture at
// half size, its orientation and its stored colour record.

class TPreviewImageWindow;

void OpenColorPanel(TPreviewImageWindow& window);
