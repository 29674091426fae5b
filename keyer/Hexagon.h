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

    // Moves the heights of the wedge under (point[0], point[1]) so that the
    // field passes through point[2], changing the volume under it as little
    // as the search finds; nothing changes when the field already lies on
    // the wanted side of the point.
    void convergence(const double point[3], HexDir direction);

    double height(int vertex) const { return m_height[vertex]; }

private:
    double m_height[7] {};
};
