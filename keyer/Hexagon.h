#pragma once
// The height field of a `ShellKeyRTPlus` shell edit: seven heights over a
// hexagon in the keyer's colour plane, the centre (vertex 0) and six corners
// (1..6) that stand for the seven `rtplus_shape` entries. Each sample pulls
// the field toward itself, raising or lowering the three heights of the
// wedge it falls into.

class Hexagon {
public:
    enum HexDir {
        Raise = 0, // jut: the field rises to the sample
        Lower = 1, // dent: the field sinks to the sample
    };

    explicit Hexagon(const double heights[7]);
    virtual ~Hexagon() = default;

    // Moves the heights of the wedge under (point[0], point[1]) so that the
    // field passes through point[2], changing the volume under it as little
    // as the search finds; nothing changes when the field already lies on
    // the wanted side of the point.
    void convergence(const double point[3], HexDir direction);

    double height(int vertex) const { return m_height[vertex]; }

    // Edge flags: which edges of the six wedges a convergence has reshaped.
    // Spoke k joins the centre to corner k, rim k joins corner k to the next
    // corner (rim 6 to corner 1); k is 1..6. A new field has none set.
    bool spokeFlag(int corner) const { return m_spokeMoved[corner]; }
    bool rimFlag(int corner) const { return m_rimMoved[corner]; }
    void clearEdgeFlags();

private:
    double m_height[7] {};
    // Indexed by corner 1..6; entry 0 is unused.
    bool m_spokeMoved[7] {};
    bool m_rimMoved[7] {};
};
