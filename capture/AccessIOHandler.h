#pragma once
// The station's way to the first USB digital-I/O board: its input byte 2
// (the start button and the grab trigger) and its output byte 0 (the lamps,
// whose lines are active-low). Messages go to the console only.

class AccessIOHandler {
public:
    // Looks for boards again; connected when board 0 has digital bytes.
    bool FindDevice();
    bool IsConnected() const { return fConnected; }

    // Reads input byte 2 of board 0 (0 when the read fails).
    short ReadInputPort(unsigned char& value);
    // Writes the whole output byte 0 of board 0.
    short WriteOutputPort(unsigned char value);
    // Switches one output line of byte 0 on or off.
    short WriteOutputPort(unsigned char line, unsigned char on);

    static void ShowAccessIOError(signed char code);

private:
    bool fConnected { false };
    char fNumberOfPorts { 0 };
    char fNumberOfCounters { 0 };
};

// The application's handler of the board. The start-up makes none: the
// preview window's capture trigger makes it when the operator switches the
// trigger on. Main thread only.
AccessIOHandler* getAccessIOHandler();
// Makes the handler unless there is one, and answers it.
AccessIOHandler* makeAccessIOHandler();
// Frees the handler; there is none afterwards.
void disposeAccessIOHandler();
