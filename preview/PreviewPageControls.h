#pragma once
// The preview window's controls that work on the image node of the chroma-key
// pages (modes 5 and 6): editing the node's key ('edit'), the quick and the
// keyed full-screen previews of the page ('quic', 'qck2') and the mask
// exports of the node (commands 1247 to 1249).

class DropPageForLayout;
class TPreviewImage;
class TPreviewImageWindow;

// The mask export commands of the page's node.
inline constexpr long cSaveMaskOnly = 1247;
inline constexpr long cSaveImageWithMask = 1248;
inline constexpr long cSaveKeyedImageWithMask = 1249;

// The commands that copy the shown image's settings to the other images,
// and that save the marked images keyed into the page's template.
inline constexpr long cApplySettingsToAllImages = 1241;
inline constexpr long cSaveMarkedAsKeyed = 1244;
inline constexpr long cApplyColorToAllImages = 2222;

// The page of the main view of the window's current mode; null without one.
DropPageForLayout* CurrentDropPage(const TPreviewImageWindow& window);
// The page's single picture node: its first image node when the page holds
// exactly one image object; else null.
TPreviewImage* SinglePictureNode(const DropPageForLayout& page);
// The node the window's controls work on: the single picture node, else the
// page's selected node; null without a page or a node.
TPreviewImage* PageNode(const TPreviewImageWindow& window);

// 'edit': the window's preview view 'cpic' edits itself; on the pages of
// modes 5 and 6 the single picture node is selected and edits (in mode 6
// selected anew, also when it was selected), else the selected node; without
// a node only the message "Please Select an Image to Edit…".
void EditPageImage(TPreviewImageWindow& window);
// 'quic' (modes 5 and 6): a copy of the page as drawn, full screen.
void ShowQuickPagePreview(TPreviewImageWindow& window);
// 'qck2' (modes 5 and 6): the nodes save their keys, then the page keyed at
// the chroma-key preview resolution with the pictures shown, full screen;
// the all-tools window is hidden afterwards.
void ShowKeyedPagePreview(TPreviewImageWindow& window);
// Commands 1247 to 1249: the page's node saves its mask; true when the
// command was one of them.
bool DoPageMaskCommand(const TPreviewImageWindow& window, long command);
// Enables each of 1247 to 1249 while the page's node has that mask to save
// (a keyed node; a plain one has no matte).
void SetupPageMaskCommands(const TPreviewImageWindow& window);

// 1241: mode 4 the one-up view's image (its settings stored first) gives
// its zoom, shift and colour to the images; modes 5 and 6 the page's
// selected node, else the single picture node, stores its key and gives it
// to the images. 2222: the new colour values of the image of 'cpic' (modes
// 1 and 4) or of that node (modes 3, 5 and 6). Without a node the message
// "Please select an image first…". 1244: the marked images saved keyed.
// True when the command was one of them.
bool DoApplySettingsCommand(const TPreviewImageWindow& window, long command);
// 1241 in mode 4 with the input preference autoLoadImageProperties, in
// modes 5 and 6 with the chroma-key one; 1244 in modes 5 and 6 with a
// marked image; 2222 with the chroma-key preference enableNewColorAdjust.
void SetupApplySettingsCommands(const TPreviewImageWindow& window);
