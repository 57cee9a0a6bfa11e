#pragma once

// Matrix3x4f: 3 rows by 4 columns of floats. In memory the elements lie
// column by column (element (row r, column c) at m_Data[r + 3c]); the
// serialized form, type "Matrix3x4f", names them row by row: "e00", "e01",
// "e02", "e03", "e10", ... "e23" (each a "float"), 48 bytes, no version.
// Plain value code.

struct Matrix3x4f
{
    float m_Data[12];

    constexpr Matrix3x4f() : m_Data{} {}

    float& Get(int row, int column) { return m_Data[row + 3 * column]; }
    float Get(int row, int column) const { return m_Data[row + 3 * column]; }

    bool operator==(const Matrix3x4f& other) const
    {
        for (int i = 0; i < 12; ++i)
        {
            if (m_Data[i] != other.m_Data[i])
                return false;
        }
        return true;
    }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11",
                                               "e12", "e13", "e20", "e21", "e22", "e23"};
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m_Data[row + 3 * column], kNames[row * 4 + column]);
        }
    }
};

static_assert(sizeof(Matrix3x4f) == 48, "Matrix3x4f must stay tightly packed");
