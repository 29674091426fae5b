#pragma once
// The application's current input handler, reached everywhere: one object
// that is both a file handler (TVORLFileHandler, the owner of the sitting's
// image list) and, for the camera input types, a camera handler
// (TCameraHandler). Also the application's switches that the input handler
// drives: the check-for-new-files flag of its idle work and its idle
// frequency. Main thread only.

class TCameraHandler;
class TVORLFileHandler;

#include <functional>

// Null before the handler is made and after it is destroyed.
TVORLFileHandler* getCurrentInputHandler();
void setCurrentInputHandler(TVORLFileHandler* handler);
void setCurrentCameraHandler(TCameraHandler* handler);
// The camera face as it was stored, whatever the input type is now. The
// camera handler of the current input type is getCurrentCameraHandler
// (sittings/CurrentCameraHandler.h).
TCameraHandler* getCurrentCameraFace();
// Makes `fileFace`/`cameraFace` (two faces of one object) the current
// handler, owned here: `destroy` deletes the object as the class it was made
// as, whatever the input type is by the time it is destroyed.
void adoptCurrentInputHandler(TVORLFileHandler* fileFace, TCameraHandler* cameraFace, std::function<void()> destroy);
// Destroys the current handler (when there is one) and clears both faces.
void destroyCurrentInputHandler();

// Whether the input type has a camera face.
bool inputTypeHasCameraHandler(short inputType);

// The idle work polls the input handler (Check4NewFiles) only while this is
// set and a sitting runs; the list-filling operations clear it when their
// folder cannot be read, which stops the polling until StartIdle.
bool getCheckForNewFiles();
void setCheckForNewFiles(bool check);

// The application's idle frequency in ticks; 0x7FFFFFFF: no idle calls.
long getApplicationIdleFreq();
void setApplicationIdleFreq(long ticks);

// Lets the framework redraw every window that needs it during a long loop.
void myNewApplicationPollEvent();
