// Resource names and numbers of vorlanek_project.exe, shared by the .rc and the window code.
// Plain macros, because the resource compiler reads this file too.
#ifndef VK_GUI_RESOURCES_RESOURCE_IDS_H
#define VK_GUI_RESOURCES_RESOURCE_IDS_H

// Title bar, drawn by the window itself: left and right 16 x 25, middle 35 x 25 (stretched).
#define VK_BMP_TITLE_LEFT 210
#define VK_BMP_TITLE_RIGHT 211
#define VK_BMP_TITLE_MIDDLE 212

// Frame: left and right edges 2 x 25 (stretched downwards), bottom edge 25 x 2 (stretched
// sideways); the bottom corners are 16 x 16 icons with transparent outer parts.
#define VK_BMP_EDGE_LEFT 213
#define VK_BMP_EDGE_RIGHT 214
#define VK_BMP_EDGE_BOTTOM 215
#define VK_ICO_CORNER_LEFT 216
#define VK_ICO_CORNER_RIGHT 217

// Title-bar marks, 10 x 16, their background matching the title bar at their own places:
// close, minimise and help at top 6, log and info at top 5.
#define VK_BMP_MARK_CLOSE 220
#define VK_BMP_MARK_MINIMIZE 221
#define VK_BMP_MARK_HELP 222
#define VK_BMP_MARK_LOG 223
#define VK_BMP_MARK_INFO 224

// The provider's logo, 316 x 40.
#define VK_BMP_LOGO 230

// ImageList1: eleven 16 x 16 images side by side (176 x 16), magenta (255, 0, 255) is
// transparent. Load with ImageList_LoadImage(..., 16, 0, VK_IMAGELIST_MASK, IMAGE_BITMAP, ...).
#define VK_BMP_IMAGELIST 240
#define VK_IMAGELIST_MASK 0x00FF00FF /* RGB(255, 0, 255) */
#define VK_IMAGELIST_SIZE 16
#define VK_IMAGELIST_COUNT 11

// Indices into ImageList1.
#define VK_IMG_SPARE_DOMAIN 0   /* not used by the window */
#define VK_IMG_ADAPTER_CLOSED 1 /* adapter entry, collapsed */
#define VK_IMG_BRANCH_LAST 2    /* tree line to the last entry under an adapter */
#define VK_IMG_BRANCH 3         /* tree line to an entry with a following sibling */
#define VK_IMG_ENTRY 4          /* plain entry under an adapter */
#define VK_IMG_ADAPTER_OPEN 5   /* adapter entry, expanded */
#define VK_IMG_SPARE_WAITING 6  /* not used by the window */
#define VK_IMG_SUCCESS 7        /* account updated; also the adapter identifier to choose */
#define VK_IMG_SELECTABLE_ID 7  /* the same picture: a green tick */
#define VK_IMG_NO_INFO 8        /* no information yet (a new list item) */
#define VK_IMG_WARNING 9        /* result 205 */
#define VK_IMG_ERROR 10         /* refusals and failures */

// Icons: the program's own (16, 32, 48; named so that it sorts before "TRAYGREEN" and Explorer
// shows it), the notification-area icon (16 and 32) and the dialog's information sign (32).
#define VK_ICO_PROGRAM "MAINICON"
#define VK_ICO_TRAY "TRAYGREEN"
#define VK_ICO_INFO 201

// The pointing hand, 32 x 32, black and white, hot spot (10, 10): the top of its index finger.
#define VK_CUR_HAND "MYHHANDPOINT"

#endif  // VK_GUI_RESOURCES_RESOURCE_IDS_H
